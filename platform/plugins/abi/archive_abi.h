// Archive plug-ins (kind "AM"): records, call-backs, entry points and codes.
//
// Archive entry points come in three forms: narrow, wide (`W`: wide file
// names, narrow call-back texts) and wide-wide (`WW`: wide names and wide
// call-back texts). The host calls the widest form a plug-in has and adapts
// records and call-backs for the narrower ones.
//
// Decisions both sides keep (with those of plugin_abi.h):
//  - AMP_ExtractTarget::path names the folder a member is extracted into; the
//    member lands at its path inside the archive below that folder. A member
//    whose path is absolute or climbs out of its folder ("..") is never
//    written (kAmErrUnsafePath), nor is a link.
//  - Listings (GetArchiveInfo) stay the plug-in's until the archive closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/plugins/abi/plugin_abi.h"

namespace apl {

// One member (708 bytes in the wide form, 368 in the narrow one).
struct AMP_FileInfoW {
    std::uint32_t flags;           // 0: kMember*
    char16_t name[40];             // 4: the member's file name
    std::int32_t values[5];        // 84: kValue* positions
    char16_t path[260];            // 104: the member's path inside the archive
    std::int32_t value6;           // 624: the member's index in the listing
    char16_t typeText[40];         // 628
};
static_assert(sizeof(AMP_FileInfoW) == 708);
static_assert(offsetof(AMP_FileInfoW, values) == 84);
static_assert(offsetof(AMP_FileInfoW, path) == 104);
static_assert(offsetof(AMP_FileInfoW, value6) == 624);
static_assert(offsetof(AMP_FileInfoW, typeText) == 628);

struct AMP_FileInfoA {
    std::uint32_t flags;           // 0
    char name[40];                 // 4
    std::int32_t values[5];        // 44
    char path[260];                // 64
    std::int32_t value6;           // 324
    char typeText[40];             // 328
};
static_assert(sizeof(AMP_FileInfoA) == 368);
static_assert(offsetof(AMP_FileInfoA, values) == 44);
static_assert(offsetof(AMP_FileInfoA, path) == 64);
static_assert(offsetof(AMP_FileInfoA, value6) == 324);
static_assert(offsetof(AMP_FileInfoA, typeText) == 328);

// Member flags and value positions our archive plug-in fills.
inline constexpr std::uint32_t kMemberFolder = 0x10;
inline constexpr std::uint32_t kMemberLink = 0x400;
inline constexpr std::uint32_t kMemberUnsafePath = 0x80000000u;  // absolute or climbing out ("..")
inline constexpr int kValueSizeLow = 0;
inline constexpr int kValueSizeHigh = 1;
inline constexpr int kValueTimeLow = 2;    // last-write time, seconds since 1970
inline constexpr int kValueTimeHigh = 3;
inline constexpr int kValueCompressed = 4;

extern "C" {
// Question call-back: (context, kind, input text, capacity, answer buffer); 0 = answered.
using AmQuestionW = std::int32_t (*)(void* context, std::int32_t kind, const char16_t* input, std::int32_t capacity,
                                     char16_t* answer);
using AmQuestionA = std::int32_t (*)(void* context, std::int32_t kind, const char* input, std::int32_t capacity,
                                     char* answer);
// Progress call-back: (context, three numbers, text).
using AmProgressW = std::int32_t (*)(void* context, std::int32_t a, std::int32_t b, std::int32_t c,
                                     const char16_t* text);
using AmProgressA = std::int32_t (*)(void* context, std::int32_t a, std::int32_t b, std::int32_t c, const char* text);
}
inline constexpr std::int32_t kQuestionPassword = 1;

// Requests: the caller's (wide) form, the `W` form (wide path, narrow
// call-back) and the narrow form share one layout.
template <class Char, class Question>
struct AMP_OpenRequestT {
    std::int32_t value;            // 0
    const Char* path;              // 8
    Question question;             // 16
    void* questionContext;         // 24
};
using AMP_OpenRequest = AMP_OpenRequestT<char16_t, AmQuestionW>;
using AMP_OpenRequestW = AMP_OpenRequestT<char16_t, AmQuestionA>;
using AMP_OpenRequestA = AMP_OpenRequestT<char, AmQuestionA>;
static_assert(sizeof(AMP_OpenRequest) == 32);
static_assert(offsetof(AMP_OpenRequest, question) == 16);

template <class Char, class Question>
struct AMP_CreateRequestT {
    std::int32_t value;            // 0
    const Char* path;              // 8
    std::int32_t format;           // 16: the format id to create (0: by the path's extension)
    Question question;             // 24
    void* questionContext;         // 32
};
using AMP_CreateRequest = AMP_CreateRequestT<char16_t, AmQuestionW>;
using AMP_CreateRequestW = AMP_CreateRequestT<char16_t, AmQuestionA>;
using AMP_CreateRequestA = AMP_CreateRequestT<char, AmQuestionA>;
static_assert(sizeof(AMP_CreateRequest) == 40);
static_assert(offsetof(AMP_CreateRequest, format) == 16);
static_assert(offsetof(AMP_CreateRequest, question) == 24);

template <class Char, class Progress>
struct AMP_AddRequestT {
    std::int32_t value;            // 0
    const Char* const* sources;    // 8: null-terminated array of source paths
    const Char* const* names;      // 16: null-terminated array of member names
    Progress progress;             // 24
    void* progressContext;         // 32
};
using AMP_AddRequest = AMP_AddRequestT<char16_t, AmProgressW>;
using AMP_AddRequestA = AMP_AddRequestT<char, AmProgressA>;
static_assert(sizeof(AMP_AddRequest) == 40);

template <class Char, class Info, class Progress>
struct AMP_RenameRequestT {
    std::int32_t value;            // 0
    std::int32_t count;            // 4
    Info* const* items;            // 8
    const Char* newNames;          // 16: double-NUL list
    Progress progress;             // 24
    void* progressContext;         // 32
};
using AMP_RenameRequest = AMP_RenameRequestT<char16_t, AMP_FileInfoW, AmProgressW>;
using AMP_RenameRequestA = AMP_RenameRequestT<char, AMP_FileInfoA, AmProgressA>;
static_assert(sizeof(AMP_RenameRequest) == 40);

template <class Info, class Progress>
struct AMP_DeleteRequestT {
    std::int32_t value;            // 0
    std::int32_t count;            // 4
    Info* const* items;            // 8
    Progress progress;             // 16
    void* progressContext;         // 24
};
using AMP_DeleteRequest = AMP_DeleteRequestT<AMP_FileInfoW, AmProgressW>;
using AMP_DeleteRequestA = AMP_DeleteRequestT<AMP_FileInfoA, AmProgressA>;
static_assert(sizeof(AMP_DeleteRequest) == 32);

template <class Char>
struct AMP_ExtractTargetT {
    std::int32_t value;            // 0
    const Char* path;              // 8: the destination folder
    std::uint64_t extra[3];        // 16
};
using AMP_ExtractTarget = AMP_ExtractTargetT<char16_t>;
using AMP_ExtractTargetA = AMP_ExtractTargetT<char>;
static_assert(sizeof(AMP_ExtractTarget) == 40);

// A listing as a plug-in fills it: the narrow part (narrow and `W` forms) at
// offset 0, the wide part (`WW` form) at offset 16.
struct AMP_ListingA {
    std::int32_t value;
    std::int32_t count;
    AMP_FileInfoA* items;
};
struct AMP_ListingW {
    std::int32_t value;
    std::int32_t count;
    AMP_FileInfoW* items;
};
static_assert(sizeof(AMP_ListingA) == 16);

using ArchiveHandle = void*;

extern "C" {
using PfnOpenArchiveA = std::int32_t (*)(const AMP_OpenRequestA* request, ArchiveHandle* archive);
using PfnOpenArchiveW = std::int32_t (*)(const AMP_OpenRequestW* request, ArchiveHandle* archive);
using PfnOpenArchiveWW = std::int32_t (*)(const AMP_OpenRequest* request, ArchiveHandle* archive);
using PfnCloseArchive = std::int32_t (*)(ArchiveHandle archive, void* extra);
using PfnGetArchiveInfoA = std::int32_t (*)(ArchiveHandle archive, AMP_ListingA* listing);
using PfnGetArchiveInfoWW = std::int32_t (*)(ArchiveHandle archive, AMP_ListingW* listing);
using PfnFileDecodeA = std::int32_t (*)(ArchiveHandle archive, AMP_FileInfoA* member, const AMP_ExtractTargetA* target);
using PfnFileDecodeWW = std::int32_t (*)(ArchiveHandle archive, AMP_FileInfoW* member, const AMP_ExtractTarget* target);
using PfnFileDecodeStartA = std::int32_t (*)(ArchiveHandle archive, void* record, AMP_FileInfoA* member,
                                             const AMP_ExtractTargetA* target);
using PfnFileDecodeStartWW = std::int32_t (*)(ArchiveHandle archive, void* record, AMP_FileInfoW* member,
                                              const AMP_ExtractTarget* target);
using PfnFileDecodeStep = std::int32_t (*)(void* a, void* b);
using PfnFileDecodeStop = std::int32_t (*)(void* a);
using PfnCreateArchiveA = std::int32_t (*)(const AMP_CreateRequestA* request, ArchiveHandle* archive);
using PfnCreateArchiveW = std::int32_t (*)(const AMP_CreateRequestW* request, ArchiveHandle* archive);
using PfnCreateArchiveWW = std::int32_t (*)(const AMP_CreateRequest* request, ArchiveHandle* archive);
using PfnAddFilesA = std::int32_t (*)(ArchiveHandle archive, void* params, const AMP_AddRequestA* request,
                                      AMP_FileInfoA** results);
using PfnAddFilesWW = std::int32_t (*)(ArchiveHandle archive, void* params, const AMP_AddRequest* request,
                                       AMP_FileInfoW** results);
using PfnRenameFilesA = std::int32_t (*)(ArchiveHandle archive, const AMP_RenameRequestA* request);
using PfnRenameFilesWW = std::int32_t (*)(ArchiveHandle archive, const AMP_RenameRequest* request);
using PfnDeleteFilesA = std::int32_t (*)(ArchiveHandle archive, const AMP_DeleteRequestA* request);
using PfnDeleteFilesWW = std::int32_t (*)(ArchiveHandle archive, const AMP_DeleteRequest* request);
using PfnGetDefaultAddParams = std::int32_t (*)(std::int32_t value, void* a, void* b);
}

enum class ArchiveEntry : int {
    Init, Free, GetPlugInInfo, GetError, ShowPlugInDialog, OpenArchive, CloseArchive, GetArchiveInfo, FileDecode,
    FileDecodeStart, FileDecodeStep, FileDecodeStop, CreateArchive, AddFiles, RenameFiles, DeleteFiles,
    GetDefaultAddParams, ShowAddParamsDialog, Help, ErrorHandler, Count
};

inline constexpr EntryNames kArchiveEntryNames[] = {
    {"AMP_Init", "AMP_InitW", nullptr, "AM_Init"},
    {nullptr, "AMP_Free", nullptr, "AM_Free"},
    {"AMP_GetPlugInInfo", "AMP_GetPlugInInfoW", nullptr, "AM_GetPlugInInfo"},
    {"AMP_GetError", "AMP_GetErrorW", nullptr, "AM_GetError"},
    {nullptr, "AMP_ShowPlugInDialog", nullptr, "AM_ShowPlugInDialog"},
    {"AMP_OpenArchive", "AMP_OpenArchiveW", "AMP_OpenArchiveWW", "AM_OpenArchive"},
    {"AMP_CloseArchive", "AMP_CloseArchiveW", nullptr, "AM_CloseArchive"},
    {"AMP_GetArchiveInfo", "AMP_GetArchiveInfoW", "AMP_GetArchiveInfoWW", "AM_GetArchiveInfo"},
    {"AMP_FileDecode", "AMP_FileDecodeW", "AMP_FileDecodeWW", "AM_FileDecode"},
    {"AMP_FileDecodeStart", "AMP_FileDecodeStartW", "AMP_FileDecodeStartWW", "AM_FileDecodeStart"},
    {"AMP_FileDecodeStep", "AMP_FileDecodeStepW", nullptr, "AM_FileDecodeStep"},
    {"AMP_FileDecodeStop", "AMP_FileDecodeStopW", nullptr, "AM_FileDecodeStop"},
    {"AMP_CreateArchive", "AMP_CreateArchiveW", "AMP_CreateArchiveWW", "AM_CreateArchive"},
    {"AMP_AddFiles", "AMP_AddFilesW", "AMP_AddFilesWW", "AM_AddFiles"},
    {"AMP_RenameFiles", "AMP_RenameFilesW", "AMP_RenameFilesWW", "AM_RenameFiles"},
    {"AMP_DeleteFiles", "AMP_DeleteFilesW", "AMP_DeleteFilesWW", "AM_DeleteFiles"},
    {nullptr, "AMP_GetDefaultAddParams", nullptr, "AM_GetDefaultAddParams"},
    {nullptr, "AMP_ShowAddParamsDialog", nullptr, "AM_ShowAddParamsDialog"},
    {nullptr, "AMP_Help", nullptr, "AM_Help"},
    {nullptr, "AMP_ErrorHandler", nullptr, "AM_ErrorHandler"},
};
static_assert(std::size(kArchiveEntryNames) == static_cast<std::size_t>(ArchiveEntry::Count));

// Our archive plug-in's own codes.
inline constexpr std::int32_t kAmErrBadArgument = -3001;    // null or inconsistent argument, unknown handle
inline constexpr std::int32_t kAmErrNotArchive = -3002;     // not an archive of a format the plug-in reads
inline constexpr std::int32_t kAmErrCorrupt = -3003;        // the archive is damaged
inline constexpr std::int32_t kAmErrNoMember = -3004;       // no such member
inline constexpr std::int32_t kAmErrUnsafePath = -3005;     // absolute, climbing out ("..") or a link: never written
inline constexpr std::int32_t kAmErrWrite = -3006;          // a file could not be written
inline constexpr std::int32_t kAmErrReadOnly = -3007;       // the format cannot be written
inline constexpr std::int32_t kAmErrCancelled = -3008;      // the progress call-back asked to stop
inline constexpr std::int32_t kAmErrPassword = -3009;       // encrypted and no (right) password
inline constexpr std::int32_t kAmErrTooLarge = -3010;       // beyond the plug-in's size limits

}  // namespace apl
