// "ExportInfo.ini" of an exported catalog folder: section "ExportInfo" with
// the keys "MyDocuments" and "Desktop", the full paths of those folders of
// the user who exported. The merge of such a catalog maps the two onto the
// current user's.
#pragma once

#include <string>

namespace cat {

inline constexpr const char* kExportInfoFile = "ExportInfo.ini";

// Writes the file into the folder (replaced atomically); false when it
// cannot be written.
bool WriteExportInfo(const std::string& folder, const std::string& myDocuments, const std::string& desktop);
// Reads the two values (at most 260 bytes each); a missing file or key
// gives empty texts.
void ReadExportInfo(const std::string& folder, std::string& myDocuments, std::string& desktop);

}  // namespace cat
