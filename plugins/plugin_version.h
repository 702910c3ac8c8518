// The version information of a plug-in file. A plug-in carries it in an ELF
// section holding one PlugInVersionRecord (layout in the plug-in ABI); a file
// without the section (or a non-ELF file) has no fixed version.
#pragma once

#include <cstdint>
#include <string>

#include "platform/plugins/abi/version_abi.h"

using apl::PlugInVersionRecord;

inline constexpr const char* kPlugInVersionSection = apl::kVersionSection;

struct FixedFileVersion {
    int major = 0, minor = 0, build = 0, revision = 0;
};

// Reads the record; false when the file has none. A record of the older,
// shorter form comes back with an empty fileDescription.
bool ReadPlugInVersion(const std::string& path, PlugInVersionRecord* record);
bool GetFixedFileVersion(const std::string& path, FixedFileVersion* version);
// The company name of the record; empty when there is none.
std::string GetFileCompanyName(const std::string& path);
// The file description (display name) of the record; empty when there is none.
std::string GetFileDescription(const std::string& path);
