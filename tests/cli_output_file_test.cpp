// Output files keep what their name stands for: links, modes, hard links,
// devices and pipes, and other writers' temporary files.
#include "cli/io/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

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
        {"a link to a name of 250 bytes: written, the temporary file's name cut to fit",
         [](OutputFileTest& t) {
             t.write(std::string(250, 'n'), "old\n");
             ASSERT_EQ(symlink(std::string(250, 'n').c_str(), t.path("out").c_str()), 0);
         },
         "",
         [](OutputFileTest& t) { EXPECT_EQ(t.slurp(std::string(250, 'n')), "new\n"); }},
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

namespace {

// A descriptor of the process's own, however named, is written through at
// the offset it shares: what was written before stays, what comes after
// follows, and the file is the same file, not a new one under its name.
TEST_F(OutputFileTest, OwnDescriptorsAreWrittenThrough) {
    struct Case {
        const char* name;  // N stands for the descriptor
        bool append;       // opened for appending, as a shell's >>
        int as = -1;       // the descriptor's number, where it matters (-1: any)
    };
    const Case cases[] = {
        {"/dev/fd/N", false}, {"/proc/self/fd/N", false}, {"/proc/thread-self/fd/N", false},
        {"link", false},      {"/dev/fd/N", true},        {"/dev/stdout", false, 1},
        {"/dev/stdout", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.append ? ", appending" : ""));
        write("f", "BEFORE\n");
        int fd = ::open(path("f").c_str(), O_WRONLY | (c.append ? O_APPEND : 0));
        ASSERT_GE(fd, 0);
        if (!c.append) lseek(fd, 0, SEEK_END);
        std::fflush(stdout);
        const int saved = c.as >= 0 ? dup(c.as) : -1;
        if (c.as >= 0) {
            ASSERT_EQ(dup2(fd, c.as), c.as);
            close(fd);
            fd = c.as;
        }
        std::string name = std::regex_replace(c.name, std::regex("N"), std::to_string(fd));
        if (name == "link") {
            name = path("link");
            unlink(name.c_str());
            ASSERT_EQ(symlink(("/dev/fd/" + std::to_string(fd)).c_str(), name.c_str()), 0);
        }
        struct stat before {}, after {};
        ASSERT_EQ(stat(path("f").c_str(), &before), 0);
        OutputFile output;
        WriteFailure failure;
        if (output.open(name, failure)) {
            put(output.file(), "new\n");
            failure = output.commit();
        }
        EXPECT_EQ(::write(fd, "AFTER\n", 6), 6);
        if (saved >= 0) {
            dup2(saved, c.as);
            close(saved);
        } else {
            close(fd);
        }
        EXPECT_EQ(write_failure_message(failure), "");
        EXPECT_EQ(slurp("f"), "BEFORE\nnew\nAFTER\n");
        ASSERT_EQ(stat(path("f").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced by a new file";
    }
}

// Writers to the same name at once: each completes, however the others'
// clean-up of leftovers falls between the creation and the lock of its
// temporary file.
TEST_F(OutputFileTest, WritersAtOnceEachComplete) {
    constexpr int writers = 8, rounds = 300;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            int lost = 0;
            for (int round = 0; round < rounds; ++round) {
                OutputFile output;
                WriteFailure failure;
                if (output.open(path("out"), failure)) {
                    put(output.file(), "from writer " + std::to_string(w) + "\n");
                    failure = output.commit();
                }
                // Each writer's first failure, to tell what was lost.
                if (failure && lost == 0) std::fprintf(stderr, "%s\n", write_failure_message(failure).c_str());
                lost += failure ? 1 : 0;
            }
            _exit(std::min(lost, 100));  // an exit code holds up to 255
        }
        children.push_back(pid);
    }
    int lost = 0;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        lost += WIFEXITED(status) ? WEXITSTATUS(status) : rounds;
    }
    EXPECT_EQ(lost, 0) << "of " << writers * rounds << " outputs";
    EXPECT_EQ(slurp("out").rfind("from writer ", 0), 0u);
}

}  // namespace

namespace {

// Replaced by an unprivileged writer, a file keeps its set-user-ID and
// set-group-ID bits, which the kernel clears on each write of such a
// writer.  As root, the test runs as nobody in a folder of nobody's.
TEST_F(OutputFileTest, SetIdBitsSurviveAnUnprivilegedWriter) {
    const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    if (geteuid() == 0 && nobody == nullptr) GTEST_SKIP() << "root, and no user nobody to become";
    const std::string folder = path("own");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    if (nobody != nullptr) {
        ASSERT_EQ(chmod(dir_.c_str(), 0711), 0);
        ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const auto as_unprivileged = [&] {
        if (nobody != nullptr && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                                  setuid(nobody->pw_uid) != 0)) {
            std::fprintf(stderr, "cannot become nobody\n");
            std::_Exit(1);
        }
        int wrong = 0;
        for (mode_t mode : {02755, 04755, 06755, 02775}) {
            const std::string name = folder + "/out";
            std::ofstream(name) << "old\n";
            OutputFile output;
            WriteFailure failure;
            if (chmod(name.c_str(), mode) != 0 || !output.open(name, failure)) std::_Exit(1);
            put(output.file(), std::string(100000, 'x'));
            failure = output.commit();
            struct stat st {};
            if (!failure && stat(name.c_str(), &st) == 0 && (st.st_mode & 07777) == mode) continue;
            std::fprintf(stderr, "mode %04o became %04o %s\n", unsigned(mode), unsigned(st.st_mode & 07777),
                         write_failure_message(failure).c_str());
            ++wrong;
        }
        std::_Exit(wrong);
    };
    EXPECT_EXIT(as_unprivileged(), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
