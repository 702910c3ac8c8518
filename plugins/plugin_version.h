// The version information of a plug-in file. A plug-in carries it in an ELF
// section named ".qel_version" holding one PlugInVersionRecord; a file without
// the section (or a non-ELF file) has no fixed version.
#pragma once

#include <cstdint>
#include <string>

struct PlugInVersionRecord {
    char magic[4];             // "QVER"
    std::uint16_t major;
    std::uint16_t minor;
    std::uint16_t build;
    std::uint16_t revision;
    char companyName[64];      // UTF-8, NUL-terminated
};
static_assert(sizeof(PlugInVersionRecord) == 76);

inline constexpr const char* kPlugInVersionSection = ".qel_version";

struct FixedFileVersion {
    int major = 0, minor = 0, build = 0, revision = 0;
};

// Reads the record; false when the file has none.
bool ReadPlugInVersion(const std::string& path, PlugInVersionRecord* record);
bool GetFixedFileVersion(const std::string& path, FixedFileVersion* version);
// The company name of the record; empty when there is none.
std::string GetFileCompanyName(const std::string& path);
