// Display names of the drawing tools, by string id.
//
// The records stay free of the user-interface toolkit: the UI installs its
// string lookup (ui::TryLoadString fits the signature) so that the names
// follow the user's language; without one, or for an id the lookup does not
// know, the US English names kept here (the same as the resource library's
// 1033 table) are used.
#pragma once

#include <string>

using DrawingStringLoader = bool (*)(unsigned int id, std::string* out);

// Installs (or, with nullptr, removes) the string lookup.
void SetDrawingStringLoader(DrawingStringLoader loader);

// The text of a string id; empty for an id that neither knows.
std::string LoadDrawingString(unsigned int id);
