// Runs named scenarios in a fresh process of the test program.
#pragma once

#include <string>

void SetCoreTestProgram(const char* argv0);
// Starts the test program as a child running scenario `name`; its exit status
// (or -1 when it could not run or died from a signal).
int RunInChildProcess(const std::string& name);
// In the child: runs scenario `name` and returns the exit status.
int RunCoreChild(const std::string& name);
