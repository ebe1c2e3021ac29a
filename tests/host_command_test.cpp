// The mobrelva-host command, run as a separate process.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/call.h"
#include "host/module_loader.h"
#include "host/service_vector.h"
#include "tests/support/text.h"

extern char** environ;

namespace {

using mobrelva::testing::contains;
using mobrelva::testing::count_lines;
using mobrelva::testing::slurp;

struct HostRun {
    bool exited = false;  // false: ended by a signal (a crash)
    int code = -1;
    std::string out, err;
};

// Runs mobrelva-host with `args`; stdout and stderr go to temporary files.
HostRun run_host(const std::vector<std::string>& args) {
    char out_name[] = "/tmp/host_command_out_XXXXXX";
    char err_name[] = "/tmp/host_command_err_XXXXXX";
    const int out_fd = mkstemp(out_name);
    const int err_fd = mkstemp(err_name);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    std::vector<char*> argv;
    std::string program = MOBRELVA_HOST_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    HostRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exited = WIFEXITED(status);
        run.code = run.exited ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out_fd);
    close(err_fd);
    run.out = slurp(out_name);
    run.err = slurp(err_name);
    unlink(out_name);
    unlink(err_name);
    return run;
}

TEST(HostCommand, HelpDescribesEveryCommandAndOption) {
    const HostRun run = run_host({"--help"});
    EXPECT_EQ(run.code, 0);
    for (const char* part : {"records", "call XCUSUMHK TYPE MEAN1 MEAN2 ARL1 ARL2 [H0]", "--module PATH",
                             "--timeout SECONDS", "--upcase", "--help", "Exit codes"})
        EXPECT_TRUE(contains(run.out, part)) << part;
}

TEST(HostCommand, BadNumberIsRefusedBeforeTheModuleIsLoaded) {
    // The module path does not exist: had the host loaded it, the error
    // would be about the module, not about the token.
    const std::vector<std::vector<std::string>> numbers = {
        {"5oo", "1", "500", "10"}, {"0", "", "500", "10"},    {"0", "1", " 500", "10"},
        {"0", "1", "500", "10 "},  {"nan", "1", "500", "10"}, {"0", "inf", "500", "10"},
        {"0", "1", "1e999", "10"}, {"0", "1", "500", "0x"},
    };
    for (const std::vector<std::string>& n : numbers) {
        const std::string bad = [&] {
            for (const std::string& t : n) {
                char* end = nullptr;
                const double v = std::strtod(t.c_str(), &end);
                if (t.empty() || t[0] == ' ' || *end != '\0' || !std::isfinite(v)) return t;
            }
            return std::string();
        }();
        SCOPED_TRACE("bad token '" + bad + "'");
        const HostRun run = run_host({"--module", "/nonexistent/mobrelva.so", "call", "XCUSUMHK", "ONESIDED",
                                  n[0], n[1], n[2], n[3]});
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(count_lines(run.err), 1) << run.err;
        EXPECT_TRUE(contains(run.err, "'" + bad + "'")) << run.err;
        EXPECT_FALSE(contains(run.err, "module")) << run.err;
        EXPECT_EQ(run.out, "");
    }
    const HostRun h0 = run_host({"call", "XCUSUMHK", "O", "0", "1", "500", "10", "4,5"});
    EXPECT_EQ(h0.code, 2);
    EXPECT_TRUE(contains(h0.err, "'4,5'")) << h0.err;
    EXPECT_EQ(h0.out, "") << "the module was not called";
}

TEST(HostCommand, OtherCommandLineErrors) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"frobnicate"}, {"call", "XCUSUMHK", "O", "0", "1", "500"},
             {"call", "XCUSUMHK", "O", "0", "1", "500", "10", "4", "5"}, {"call", "NOSUCH", "O", "0", "1", "500", "10"},
             {"--timeout", "-1", "records"}, {"--upcase", "shout", "records"}, {"--bogus", "records"}}) {
        const HostRun run = run_host(args);
        EXPECT_EQ(run.code, 2) << run.err;
        EXPECT_EQ(count_lines(run.err), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(HostCommand, FilesThatAreNotModulesGetAClearError) {
    char text_name[] = "/tmp/host_command_text_XXXXXX";
    const int fd = mkstemp(text_name);
    ASSERT_GE(fd, 0);
    const char text[] = "not a shared library\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    Dl_info libm{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cos)), &libm), 0);

    struct Case {
        std::string path;
        std::string says;
    };
    for (const Case& c : {Case{"/nonexistent/mobrelva.so", "No such file"}, Case{text_name, "not a loadable module"},
                          Case{libm.dli_fname, "no entry point mcn_main"}, Case{"/tmp", "not a regular file"}}) {
        for (const char* command : {"records", "call"}) {
            SCOPED_TRACE(c.path + " " + command);
            std::vector<std::string> args = {"--module", c.path, command};
            if (std::string(command) == "call") args.insert(args.end(), {"XCUSUMHK", "O", "0", "1", "500", "10"});
            const HostRun run = run_host(args);
            ASSERT_TRUE(run.exited) << "the host crashed";
            EXPECT_NE(run.code, 0);
            EXPECT_EQ(count_lines(run.err), 1) << run.err;
            EXPECT_TRUE(contains(run.err, c.path)) << run.err;
            EXPECT_TRUE(contains(run.err, c.says)) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
    unlink(text_name);
}

TEST(HostCommand, RecordsListsWhatTheLoaderSees) {
    const HostRun run = run_host({"records"});  // the module beside the host
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* part : {"\"QRV_Image_Information=\"", "0xB0BDEBED", "\"001\"", "\"mobrelva\"", "65000288960",
                             "\"XCUSUMHK\"", "7 to 8", "011111112 (C N N N N N N N)", "\"version\"",
                             "\"QRV_VERSION_HOTFIX_NUMBER=", "(65)", "field 25  null"})
        EXPECT_TRUE(contains(run.out, part)) << part << "\n" << run.out;
}

// The routine says nothing of a TYPE it refuses; the host adds its hint.
TEST(HostCommand, RejectedTypeIsAFailureStatus) {
    for (const char* upcase : {"service", "table"}) {
        const HostRun run = run_host({"--upcase", upcase, "call", "xcusumhk", "sideways", "0", "1", "500", "10"});
        EXPECT_EQ(run.code, 3) << upcase;
        EXPECT_EQ(run.out,
                  "h = missing\nk = missing\nstatus = 120836\nstatus flags = 0x01 (error flag set)\n"
                  "hint: TYPE 'sideways' is none of ONESIDED, TWOSIDED, O and T (any case), which XCUSUMHK "
                  "requires\n")
            << upcase;
    }
}

// The printed h and k are the routine's results to the last bit.
TEST(HostCommand, CallPrintsTheResultsInFullPrecision) {
    mobrelva_host::ServiceVector services;
    services.capture_messages(true);
    mobrelva_host::Module module(services);
    const mobrelva_host::HostStatus loaded = module.load(MOBRELVA_MODULE_PATH);
    ASSERT_TRUE(loaded) << loaded.reason();
    const mobrelva_host::CallResult expected =
        mobrelva_host::call_xcusumhk(module, {"onesided", 0.0, 1.0, 500.0, 10.0, std::nullopt});
    ASSERT_EQ(expected.fault, mobrelva_host::FaultKind::none);

    const HostRun run = run_host({"call", "XCUSUMHK", "onesided", "0", "1", "500", "10"});
    ASSERT_TRUE(run.exited);
    std::string messages;
    for (const std::string& m : expected.messages) messages += m + (m.empty() || m.back() != '\n' ? "\n" : "");
    if (expected.designed()) {
        EXPECT_EQ(run.code, 0);
        char lines[128];
        std::snprintf(lines, sizeof lines, "h = %.17g\nk = %.17g\n", expected.h, expected.k);
        EXPECT_EQ(run.out, messages + lines + "status = 0\nstatus flags = 0x00\n");
        double h = 0, k = 0;
        ASSERT_EQ(std::sscanf(run.out.c_str() + messages.size(), "h = %lf\nk = %lf", &h, &k), 2);
        EXPECT_EQ(h, expected.h);
        EXPECT_EQ(k, expected.k);
    } else if (expected.status == 0) {
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, messages + "h = missing\nk = missing\nstatus = 0\nstatus flags = 0x00\n"
                                      "no scheme meets the requirements\n");
    } else {
        EXPECT_EQ(run.code, 3);
    }
}

TEST(HostCommand, FloatingPointFaultIsReported) {
    const HostRun run = run_host({"call", "XCUSUMHK", "ONESIDED", "0", "3.197", "5676.6", "4.81", "29.39"});
    ASSERT_TRUE(run.exited) << "the host died of the fault";
    EXPECT_EQ(run.code, 4);
    EXPECT_TRUE(contains(run.out, "ERROR: floating-point division by zero in XCUSUMHK.\n")) << run.out;
}

}  // namespace
