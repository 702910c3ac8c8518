// Display names of the adjustment-layer types, by string id.
//
// The layered document stays free of the user-interface toolkit: the UI
// installs its string lookup (ui::TryLoadString fits the signature) so that
// the names follow the user's language; without one, or for an id the lookup
// does not know, the US English names kept here (the same as the resource
// library's 1033 table) are used.
#pragma once

#include <string>

using AdjustmentStringLoader = bool (*)(unsigned int id, std::string* out);

// Installs (or, with nullptr, removes) the string lookup.
void SetAdjustmentStringLoader(AdjustmentStringLoader loader);

// The text of a string id: the installed lookup's, else the built-in English
// text; empty for an id that neither knows.
std::string LoadAdjustmentString(unsigned int id);
