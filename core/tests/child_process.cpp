#include "core/tests/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "core/tests/child_scenarios.h"

namespace {
std::string g_program = "/proc/self/exe";
}

void SetCoreTestProgram(const char* argv0) {
    (void)argv0;
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n > 0) g_program.assign(buf, static_cast<std::size_t>(n));
}

int RunInChildProcess(const std::string& name) {
    const std::string arg = "--core-child=" + name;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execl(g_program.c_str(), g_program.c_str(), arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int RunCoreChild(const std::string& name) {
    const auto& scenarios = CoreChildScenarios();
    // "name:argument" passes one argument to the scenario.
    const std::size_t colon = name.find(':');
    if (colon != std::string::npos) {
        const auto& withArgument = CoreChildScenariosWithArgument();
        auto found = withArgument.find(name.substr(0, colon));
        if (found != withArgument.end()) return found->second(name.substr(colon + 1));
    }
    auto it = scenarios.find(name);
    if (it == scenarios.end()) {
        std::fprintf(stderr, "unknown child scenario %s\n", name.c_str());
        return 99;
    }
    return it->second();
}
