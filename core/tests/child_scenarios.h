// Scenarios run in a child process (see child_process.h). Each returns 0 on
// success and a distinct non-zero code naming the failed check.
#pragma once

#include <functional>
#include <map>
#include <string>

using CoreChildScenario = int (*)();
const std::map<std::string, CoreChildScenario>& CoreChildScenarios();

using CoreChildScenarioWithArgument = int (*)(const std::string& argument);
const std::map<std::string, CoreChildScenarioWithArgument>& CoreChildScenariosWithArgument();
