// The catalog file beside a catalog's table folder ("<catalog>.dbin") and
// the version file of a catalog on a photo disc ("ver.bin"): the 20-byte
// header (an 8-byte product tag, a version code of two 32-bit integers, a
// 32-bit 0), the mapping of version codes to catalog version numbers, and
// the check a catalog goes through before the engine opens it.
#pragma once

#include <cstdint>
#include <string>

namespace cat {

// The catalog version of this program.
inline constexpr int kCatalogVersion = 41;

// Codes of CheckCatalogFile.
inline constexpr int kCatalogFileOk = 513;
inline constexpr int kCatalogFileNoHeader = 1014;
inline constexpr int kCatalogFolderInUse = 1015;
inline constexpr int kCatalogFileMissing = 1017;
inline constexpr int kCatalogFileOlder = 1022;
inline constexpr int kCatalogFileNewer = 1023;
inline constexpr int kCatalogFileUnwritable = 1064;
inline constexpr int kCatalogFileForeign = 1065;
inline constexpr int kCatalogFolderUncreatable = 1066;

// The version a code stands for; 0 when unknown.
void CatalogVersionFromCode(std::uint32_t kind, std::uint32_t subVersion, int& version);
// The code written for a version (kind 0 and sub-version 0 for any the
// program never writes).
void CatalogCodeFromVersion(int version, std::uint32_t& kind, std::uint32_t& subVersion);

// Writes the header as a new file (atomically: a complete file or none).
// Without overwrite it fails when the file exists, leaving it unchanged.
bool WriteCatalogFileHeader(const std::string& path, const std::string& tag, int version, bool overwrite);
// True when a known version was read; the tag comes back as at most 8
// characters, cut at the first zero.
bool ReadCatalogFileHeader(const std::string& path, std::string& tag, int& version);
// The version of "ver.bin" in a disc catalog's folder; true when known.
bool ReadDiscCatalogVersion(const std::string& folder, int& version);
// The version file of a disc catalog (for tests and disc writers).
bool WriteDiscCatalogVersion(const std::string& folder, int version);

// Checks a catalog before it is opened, or sets one up: the catalog path is
// the table folder (no extension), the catalog file that path plus ".dbin".
// A missing catalog file is written (version 41) beside a missing or empty
// folder; a folder with anything in it and no catalog file is refused. The
// tag is compared in any letter case, trailing blanks left out.
int CheckCatalogFile(const std::string& catalogPath, const std::string& expectedTag, bool mustExist);

}  // namespace cat
