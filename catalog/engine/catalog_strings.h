// Display texts the catalog stores in new catalogs (names of the metadata
// lookup lists and the texts of their coded values), by string id.
//
// The catalog stays free of the user-interface toolkit: the UI installs its
// string lookup (ui::TryLoadString fits the signature) so that the texts
// follow the user's language; without one, or for an id the lookup does not
// know, the US English texts kept here (the same as the resource library's
// 1033 table) are used.
#pragma once

#include <string>

namespace cat {

using CatalogStringLoader = bool (*)(unsigned int id, std::string* out);

// Installs (or, with nullptr, removes) the string lookup. Install it once at
// start-up, before a catalog is created.
void SetCatalogStringLoader(CatalogStringLoader loader);

// The text of a string id: the installed lookup's, else the built-in English
// text; empty for an id that neither knows.
std::string LoadCatalogString(unsigned int id);

}  // namespace cat
