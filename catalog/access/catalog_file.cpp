#include "catalog/access/catalog_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "catalog/access/catalog_callbacks.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"

namespace cat {

namespace fs = std::filesystem;

namespace {

struct CodeVersion {
    std::uint32_t sub;
    int version;
};

// Sub-versions of kind 1 and the version each stands for.
constexpr CodeVersion kKindOne[] = {{0, 4},   {2, 5},   {3, 7},   {4, 8},   {5, 9},   {6, 11},  {7, 13},
                                    {8, 15},  {9, 17},  {10, 19}, {11, 20}, {12, 24}, {13, 27}, {14, 29},
                                    {15, 31}, {16, 35}, {17, 38}, {18, 41}};

void putInt(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t getInt(const unsigned char* at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return v;
}

// Writes the bytes into a new file at the path, through a temporary file
// beside it: either the whole file appears or none. Without overwrite an
// existing file makes it fail.
bool writeWhole(const std::string& path, const unsigned char* bytes, std::size_t size, bool overwrite) {
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes, size) == static_cast<ssize_t>(size) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = overwrite ? ::rename(temp.c_str(), path.c_str()) == 0 : ::link(temp.c_str(), path.c_str()) == 0;
    ::unlink(temp.c_str());
    return ok;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimRight(std::string s) {
    while (!s.empty() && blank(s.back())) s.pop_back();
    return s;
}

std::string trim(std::string s) {
    s = trimRight(std::move(s));
    std::size_t first = 0;
    while (first < s.size() && blank(s[first])) ++first;
    return s.substr(first);
}

}  // namespace

void CatalogVersionFromCode(std::uint32_t kind, std::uint32_t subVersion, int& version) {
    version = 0;
    if (kind == 0) {
        version = 3;
        return;
    }
    if (kind != 1) return;
    for (const CodeVersion& c : kKindOne)
        if (c.sub == subVersion) version = c.version;
}

void CatalogCodeFromVersion(int version, std::uint32_t& kind, std::uint32_t& subVersion) {
    kind = 1;
    if (version == 4) subVersion = 0;
    else if (version == 5) subVersion = 2;
    else if (version == 6 || version == 7) subVersion = 3;
    else if (version == 8) subVersion = 4;
    else if (version == 9 || version == 10) subVersion = 5;
    else if (version == 11 || version == 12) subVersion = 6;
    else if (version == 13 || version == 14) subVersion = 7;
    else if (version == 15) subVersion = 8;
    else if (version == 16 || version == 17) subVersion = 9;
    else if (version == 18 || version == 19) subVersion = 10;
    else if (version >= 20 && version <= 22) subVersion = 11;
    else if (version >= 23 && version <= 25) subVersion = 12;
    else if (version >= 26 && version <= 28) subVersion = 13;
    else if (version == 29) subVersion = 14;
    else if (version >= 30 && version <= 32) subVersion = 15;
    else if (version >= 34 && version <= 36) subVersion = 16;
    else if (version >= 37 && version <= 42) subVersion = 18;
    else kind = subVersion = 0;
}

bool WriteCatalogFileHeader(const std::string& path, const std::string& tag, int version, bool overwrite) {
    unsigned char header[20] = {};
    std::memcpy(header, tag.data(), tag.size() < 8 ? tag.size() : 8);
    std::uint32_t kind = 0, sub = 0;
    CatalogCodeFromVersion(version, kind, sub);
    putInt(header + 8, kind);
    putInt(header + 12, sub);
    putInt(header + 16, 0);
    return writeWhole(path, header, sizeof header, overwrite);
}

bool ReadCatalogFileHeader(const std::string& path, std::string& tag, int& version) {
    version = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    unsigned char header[16] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);  // missing bytes count as 0
    tag.assign(reinterpret_cast<const char*>(header), strnlen(reinterpret_cast<const char*>(header), 8));
    CatalogVersionFromCode(getInt(header + 8), getInt(header + 12), version);
    return version != 0;
}

bool ReadDiscCatalogVersion(const std::string& folder, int& version) {
    version = 0;
    std::ifstream in(fs::path(folder) / "ver.bin", std::ios::binary);
    if (!in) return false;
    unsigned char code[8] = {};
    in.read(reinterpret_cast<char*>(code), sizeof code);
    CatalogVersionFromCode(getInt(code), getInt(code + 4), version);
    return version != 0;
}

bool WriteDiscCatalogVersion(const std::string& folder, int version) {
    unsigned char code[8] = {};
    std::uint32_t kind = 0, sub = 0;
    CatalogCodeFromVersion(version, kind, sub);
    putInt(code, kind);
    putInt(code + 4, sub);
    return writeWhole((fs::path(folder) / "ver.bin").string(), code, sizeof code, true);
}

int CheckCatalogFile(const std::string& catalogPath, const std::string& expectedTag, bool mustExist) {
    const std::string folder = trimRight(catalogPath);
    const std::string file = folder + ".dbin";
    std::error_code ec;
    if (fs::exists(file, ec)) {
        std::string tag;
        int version = 0;
        (void)ReadCatalogFileHeader(file, tag, version);
        if (trim(tag).empty() || version == 0) return kCatalogFileNoHeader;
        if (sys::UpperCase(trim(tag)) != sys::UpperCase(trim(expectedTag))) return kCatalogFileForeign;
        if (version == kCatalogVersion) return kCatalogFileOk;
        return version > kCatalogVersion ? kCatalogFileNewer : kCatalogFileOlder;
    }
    if (mustExist) return kCatalogFileMissing;
    if (fs::exists(folder, ec)) {
        if (!fs::is_directory(folder, ec) || fs::directory_iterator(folder, ec) != fs::directory_iterator())
            return kCatalogFolderInUse;
    } else if (!fs::create_directories(folder, ec) || ec) {
        sys::DebugOut("catalog folder %s could not be created: %s\n", folder.c_str(), ec.message().c_str());
        if (const auto& show = CatalogCallbacks().ShowMessageBox) show(nullptr, "New Folder Failed", kMessageError);
        return kCatalogFolderUncreatable;
    }
    return WriteCatalogFileHeader(file, expectedTag, kCatalogVersion, false) ? kCatalogFileOk : kCatalogFileUnwritable;
}

}  // namespace cat
