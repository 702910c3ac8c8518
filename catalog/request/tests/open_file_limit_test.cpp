// The open-file limit the pool's connections need: the soft limit is raised
// up to the hard one, and a hard limit below the need is a clear refusal.
// Each case runs in a child process (a lowered hard limit cannot be raised
// again).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "catalog/request/request_manager.h"

namespace cat {
namespace {

// Exit codes of the child: 0 as expected, else the first check that failed.
int inChild(rlim_t soft, rlim_t hard, int required, bool expectOk) {
    const pid_t pid = fork();
    if (pid == 0) {
        rlimit l{soft, hard};
        if (setrlimit(RLIMIT_NOFILE, &l) != 0) _exit(10);
        std::string reason;
        const bool ok = EnsureOpenFileLimit(required, &reason);
        if (ok != expectOk) _exit(11);
        rlimit now{};
        getrlimit(RLIMIT_NOFILE, &now);
        if (ok && now.rlim_cur < static_cast<rlim_t>(required)) _exit(12);
        if (!ok && reason.find(std::to_string(required)) == std::string::npos) _exit(13);
        if (!ok && reason.find(std::to_string(hard)) == std::string::npos) _exit(14);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OpenFileLimit, TheSoftLimitIsRaisedUpToTheHardOneElseTheReasonSaysWhatIsMissing) {
    rlimit mine{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &mine));
    const int required = RequiredOpenFileLimit();
    EXPECT_GT(required, 1024);  // ten connections over every table need more than the usual default
    if (mine.rlim_max != RLIM_INFINITY && mine.rlim_max < static_cast<rlim_t>(required) + 100)
        GTEST_SKIP() << "the hard limit here is below what the case needs";
    struct Case {
        rlim_t soft, hard;
        bool ok;
    } cases[] = {
        {256, static_cast<rlim_t>(required) + 100, true},  // raised
        {static_cast<rlim_t>(required), static_cast<rlim_t>(required), true},
        {256, 1000, false},  // the hard limit is too low
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.soft) + "/" + std::to_string(c.hard));
        EXPECT_EQ(0, inChild(c.soft, c.hard, required, c.ok));
    }
}

}  // namespace
}  // namespace cat
