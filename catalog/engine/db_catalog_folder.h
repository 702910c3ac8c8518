// Looks into another catalog folder without connecting to it: each opens
// one table read-only in a kit context of its own and closes it again.
#pragma once

#include <string>

namespace cat {

// The generation of the catalog from its Config table's first record: major
// version 0 gives 3; 1.0, 1.2, 1.3 and 1.4 give 4, 5, 7 and 8; anything else,
// and a table that cannot be opened or is empty, 0.
int CatalogGenerationInFolder(const std::string& folder);

// Whether the catalog was made for a photo disc: the name of the first row
// of its FolderRoot table begins with "CD". False when it cannot be read.
bool IsPhotoDiscCatalogFolder(const std::string& folder);

}  // namespace cat
