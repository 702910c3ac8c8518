// Small helpers of the settings-text tests: texts made of given parameter
// elements, the keys a text holds, and settings in which every group is set.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "common/pimage/filters/develop/develop_params.h"

namespace devtest {

// A command document "Develop" whose parameters are the given elements.
std::string Doc(std::initializer_list<std::string> params);
// "<int id=\"key\">value</int>" and the like.
std::string Int(const std::string& key, const std::string& value);
std::string Float(const std::string& key, const std::string& value);
std::string Str(const std::string& key, const std::string& value);
std::string Array(const std::string& kind, const std::string& key, const std::string& text);

// The ids of a text's parameters, in order ("kind:id").
std::vector<std::string> Keys(const std::string& text);
// The text of one parameter ("" when absent; "<self-closing>" for an
// element without text).
std::string ValueOf(const std::string& text, const std::string& kind, const std::string& id);

// Settings in which every group and every selective group differs from a new
// settings object, with values the text keeps exactly.
CDevelopParams EveryGroupSet();

}  // namespace devtest
