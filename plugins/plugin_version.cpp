#include "plugins/plugin_version.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "plugins/certification/certificate_table.h"

bool ReadPlugInVersion(const std::string& path, PlugInVersionRecord* record) {
    ElfSectionPlace place;
    if (!FindElfSection(path, kPlugInVersionSection, &place) || !place.found ||
        place.size < apl::kVersionRecordMinSize)
        return false;
    std::ifstream in(path, std::ios::binary);
    PlugInVersionRecord r{};
    const std::size_t length = std::min<std::size_t>(place.size, sizeof r);
    in.seekg(static_cast<std::streamoff>(place.offset));
    if (!in.read(reinterpret_cast<char*>(&r), static_cast<std::streamsize>(length))) return false;
    if (std::memcmp(r.magic, apl::kVersionMagic, sizeof r.magic) != 0) return false;
    r.companyName[sizeof r.companyName - 1] = '\0';
    r.fileDescription[sizeof r.fileDescription - 1] = '\0';
    if (record) *record = r;
    return true;
}

bool GetFixedFileVersion(const std::string& path, FixedFileVersion* version) {
    PlugInVersionRecord r;
    if (!ReadPlugInVersion(path, &r)) return false;
    if (version) *version = FixedFileVersion{r.major, r.minor, r.build, r.revision};
    return true;
}

std::string GetFileCompanyName(const std::string& path) {
    PlugInVersionRecord r;
    if (!ReadPlugInVersion(path, &r)) return {};
    return r.companyName;
}

std::string GetFileDescription(const std::string& path) {
    PlugInVersionRecord r;
    if (!ReadPlugInVersion(path, &r)) return {};
    return r.fileDescription;
}
