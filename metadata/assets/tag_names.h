// The texts of the tag table's name string ids: the program's string lookup
// (installed on the metadata model) when it knows the id, else the built-in
// English text; empty for an id neither knows.
#pragma once

#include <string>

std::string LoadTagString(unsigned id);
