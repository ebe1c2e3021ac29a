// Output files keep what their name stands for: links, modes, hard links,
// devices and pipes, and other writers' temporary files.
#include "cli/io/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/support/scratch_folder.h"
#include "tests/support/text.h"

namespace {

using namespace mobrelva_cli;

class OutputFileTest : public mobrelva::testing::ScratchFolderTest {
public:
    std::string slurp(const std::string& name) const { return mobrelva::testing::slurp(path(name)); }
    void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }
    mode_t link_type(const std::string& name) const {
        struct stat st {};
        return lstat(path(name).c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
    }
};

TEST_F(OutputFileTest, WhatTheNameStandsForIsKept) {
    struct Case {
        const char* what;
        std::function<void(OutputFileTest&)> setup;
        std::string refused;  // part of the message; empty: written
        std::function<void(OutputFileTest&)> check;
    };
    const Case cases[] = {
        {"a symbolic link: the file it leads to is replaced, the link stays",
         [](OutputFileTest& t) {
             t.write("target.csv", "old\n");
             ASSERT_EQ(symlink("target.csv", t.path("out").c_str()), 0);
         },
         "",
         [](OutputFileTest& t) {
             EXPECT_EQ(t.link_type("out"), S_IFLNK);
             EXPECT_EQ(t.slurp("target.csv"), "new\n");
         }},
        {"a link to a name that is not there yet: created there",
         [](OutputFileTest& t) { ASSERT_EQ(symlink(t.path("made.csv").c_str(), t.path("out").c_str()), 0); },
         "",
         [](OutputFileTest& t) {
             EXPECT_EQ(t.link_type("out"), S_IFLNK);
             EXPECT_EQ(t.slurp("made.csv"), "new\n");
         }},
        {"a file of mode 0600 keeps its mode",
         [](OutputFileTest& t) {
             t.write("out", "old\n");
             ASSERT_EQ(chmod(t.path("out").c_str(), 0600), 0);
         },
         "",
         [](OutputFileTest& t) {
             struct stat st {};
             ASSERT_EQ(stat(t.path("out").c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0600u);
             EXPECT_EQ(t.slurp("out"), "new\n");
         }},
        {"a hard-linked file is refused, both names as they were",
         [](OutputFileTest& t) {
             t.write("out", "old\n");
             ASSERT_EQ(link(t.path("out").c_str(), t.path("twin").c_str()), 0);
         },
         "it has 2 hard links",
         [](OutputFileTest& t) {
             EXPECT_EQ(t.slurp("out"), "old\n");
             EXPECT_EQ(t.slurp("twin"), "old\n");
         }},
        {"a link to a device: written into, the link and the device stay",
         [](OutputFileTest& t) { ASSERT_EQ(symlink("/dev/null", t.path("out").c_str()), 0); },
         "",
         [](OutputFileTest& t) {
             EXPECT_EQ(t.link_type("out"), S_IFLNK);
             struct stat st {};
             ASSERT_EQ(stat("/dev/null", &st), 0);
             EXPECT_TRUE(S_ISCHR(st.st_mode));
         }},
        {"a full device: its error", [](OutputFileTest& t) { ASSERT_EQ(symlink("/dev/full", t.path("out").c_str()), 0); },
         "No space left on device", [](OutputFileTest& t) { EXPECT_EQ(t.link_type("out"), S_IFLNK); }},
        {"a folder is refused", [](OutputFileTest& t) { ASSERT_EQ(mkdir(t.path("out").c_str(), 0755), 0); },
         "it is a folder", [](OutputFileTest& t) { EXPECT_EQ(t.link_type("out"), S_IFDIR); }},
        {"another writer's temporary file stays; one that nobody holds goes",
         [](OutputFileTest& t) {
             t.write("out.incomplete-AbCdEf", "left by a killed run\n");
             t.write("out.incomplete-GhIjKl", "being written\n");
         },
         "",
         [](OutputFileTest& t) {
             EXPECT_EQ(t.link_type("out.incomplete-AbCdEf"), 0u);
             EXPECT_EQ(t.slurp("out.incomplete-GhIjKl"), "being written\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.setup(*this);
        // The other writer's lock, where there is one.
        const int held = ::open(path("out.incomplete-GhIjKl").c_str(), O_RDONLY);
        if (held >= 0) {
            ASSERT_EQ(flock(held, LOCK_EX), 0);
        }
        OutputFile output;
        WriteFailure failure;
        if (output.open(path("out"), failure)) {
            put(output.file(), "new\n");
            failure = output.commit();
        }
        if (held >= 0) close(held);
        const std::string message = write_failure_message(failure);
        if (c.refused.empty()) {
            EXPECT_EQ(message, "");
        } else {
            EXPECT_NE(message.find(c.refused), std::string::npos) << message;
        }
        c.check(*this);
        // No temporary file of this writer's is left, written or refused.
        if (DIR* d = opendir(dir_.c_str())) {
            while (const dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                EXPECT_TRUE(name.find(".incomplete-") == std::string::npos || name == "out.incomplete-GhIjKl") << name;
            }
            closedir(d);
        }
    }
}

// A pipe's reader gets the text as it is written; the pipe stays a pipe.
TEST_F(OutputFileTest, PipesAreWrittenInto) {
    ASSERT_EQ(mkfifo(path("out").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = slurp("out"); });
    OutputFile output;
    WriteFailure failure;
    ASSERT_TRUE(output.open(path("out"), failure)) << write_failure_message(failure);
    put(output.file(), "new\n");
    EXPECT_FALSE(output.commit());
    reader.join();
    EXPECT_EQ(received, "new\n");
    EXPECT_EQ(link_type("out"), S_IFIFO);
}

}  // namespace
