// The version record of a plug-in file (our stand-in for a version resource).
//
// A plug-in carries one PlugInVersionRecord in an ELF section named
// ".qel_version". The host reads it from the file without loading the
// library: the fixed file version (major.minor.build.revision), the company
// name (the publisher the plug-in manager shows and caches) and the file
// description (the plug-in's display name). Texts are UTF-8, NUL-terminated.
//
// Records written before the description existed end after companyName
// (76 bytes); readers accept both lengths and give such a record an empty
// description. Plug-ins define their record with APL_DEFINE_VERSION_RECORD.
#pragma once

#include <cstddef>
#include <cstdint>

namespace apl {

inline constexpr const char* kVersionSection = ".qel_version";
inline constexpr char kVersionMagic[4] = {'Q', 'V', 'E', 'R'};

struct PlugInVersionRecord {
    char magic[4];                 // 0: "QVER"
    std::uint16_t major;           // 4
    std::uint16_t minor;           // 6
    std::uint16_t build;           // 8
    std::uint16_t revision;        // 10
    char companyName[64];          // 12
    char fileDescription[64];      // 76
};
static_assert(sizeof(PlugInVersionRecord) == 140);
static_assert(offsetof(PlugInVersionRecord, major) == 4);
static_assert(offsetof(PlugInVersionRecord, revision) == 10);
static_assert(offsetof(PlugInVersionRecord, companyName) == 12);
static_assert(offsetof(PlugInVersionRecord, fileDescription) == 76);

// The shortest record a reader accepts: everything up to the description.
inline constexpr std::size_t kVersionRecordMinSize = offsetof(PlugInVersionRecord, fileDescription);

}  // namespace apl

// Defines the plug-in's version record. Use once, at namespace scope, in one
// source file of the plug-in.
#define APL_DEFINE_VERSION_RECORD(major, minor, build, revision, company, description)                  \
    extern "C" __attribute__((section(".qel_version"), used))                                           \
    const apl::PlugInVersionRecord apl_plug_in_version_record = {                                        \
        {'Q', 'V', 'E', 'R'}, (major), (minor), (build), (revision), company, description}
