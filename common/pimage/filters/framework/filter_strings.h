// Texts of the filter library by string id (filter names, kernel names).
//
// The pixel library stays free of the user-interface toolkit: the program
// installs its string lookup (ui::TryLoadString fits the signature) so that
// the texts follow the user's language. Without one a caller keeps the
// built-in English text it holds.
#pragma once

#include <string>

using FilterStringLoader = bool (*)(unsigned int id, std::string* out);

// Installs (or, with nullptr, removes) the string lookup.
void SetFilterStringLoader(FilterStringLoader loader);

// The installed lookup's text of `id` into *out; false (and *out unchanged)
// when no lookup is installed or it has no non-empty text for the id.
bool LoadFilterString(unsigned int id, std::string* out);
