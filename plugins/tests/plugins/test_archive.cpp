// A small archive plug-in for the host's tests, in three forms:
//   TEST_FORM_NARROW  narrow entry points only (AMP_OpenArchive, ...)
//   TEST_FORM_W       the W forms (wide paths, narrow call-back texts)
//   TEST_FORM_WW      the WW forms (wide paths and call-back texts)
// Its archives are made up: two members, "one.txt" and "sub/two.txt". When
// the archive's path holds "locked", opening asks the question call-back
// for a password ("sesame" opens it). The first member's type text tells
// the path the plug-in received and the answer it got. FileDecode writes the
// member's name into a file of that name in the target folder and marks the
// member (flags | 0x100, value 4 = 77). AddFiles answers one member record
// per source, named after the member names it was given.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/plugins/abi/archive_abi.h"
#include "platform/plugins/abi/certificate_abi.h"
#include "platform/plugins/abi/version_abi.h"
#include "plugins/tests/plugins/test_plugin_text.h"

using testplug::Narrow;
using testplug::Put;

APL_DEFINE_VERSION_RECORD(1, 0, 0, 0, "QEL Systems", TEST_NAME);
APL_DEFINE_CERTIFICATE_TABLE();

namespace {

struct Archive {
    std::string path, answer;
    apl::AMP_FileInfoA membersA[2]{};
    apl::AMP_FileInfoW membersW[2]{};
};
Archive g_archive;
[[maybe_unused]] apl::AMP_FileInfoA g_addedA[8];
[[maybe_unused]] apl::AMP_FileInfoW g_addedW[8];

template <class Info>
void FillMembers(Info* m) {
    const char* names[] = {"one.txt", "two.txt"};
    const char* paths[] = {"one.txt", "sub/two.txt"};
    for (int i = 0; i < 2; ++i) {
        std::memset(&m[i], 0, sizeof m[i]);
        Put(m[i].name, names[i]);
        Put(m[i].path, paths[i]);
        m[i].values[0] = 10 + i;
        m[i].value6 = i;
    }
    Put(m[0].typeText, g_archive.answer + "|" + g_archive.path);
}

// Opening: the path and, for "locked" archives, the password question.
template <class QChar, class Char, class Question>
std::int32_t Open(const Char* path, Question question, void* context, apl::ArchiveHandle* h) {
    g_archive.path = Narrow(path);
    g_archive.answer.clear();
    if (g_archive.path.find("locked") != std::string::npos) {
        QChar answer[8] = {};
        const QChar prompt[] = {'p', 'w', 0};
        if (!question || question(context, apl::kQuestionPassword, prompt, 8, answer) != 0) return -3009;
        g_archive.answer = Narrow(answer);
        if (g_archive.answer != "sesame" && g_archive.answer != "sesam") return -3009;
    }
    FillMembers(g_archive.membersA);
    FillMembers(g_archive.membersW);
    *h = &g_archive;
    return 0;
}

template <class Info, class Char>
std::int32_t Decode(Info* member, const Char* folder) {
    if (!member || !folder) return -3001;
    const std::string name = Narrow(member->name);
    FILE* f = std::fopen((Narrow(folder) + "/" + name).c_str(), "w");
    if (!f) return -3006;
    std::fputs(name.c_str(), f);
    std::fclose(f);
    member->flags |= 0x100;
    member->values[4] = 77;
    return 0;
}

template <class Info, class Char>
void Added(Info* out, const Char* const* names) {
    for (int i = 0; names && names[i] && i < 8; ++i) {
        std::memset(&out[i], 0, sizeof out[i]);
        Put(out[i].name, Narrow(names[i]));
        out[i].value6 = 100 + i;
    }
}

apl::PlugInInfo g_info{};
apl::PlugInInfoA g_infoA{};
apl::FormatInfo g_format{};
apl::FormatInfoA g_formatA{};
const char16_t kExt[] = u"tarc\0";
const char kExtA[] = "tarc\0";

void Fill() {
    Put(g_info.m_name, TEST_NAME);
    Put(g_infoA.m_name, TEST_NAME);
    g_format.m_formatId = g_formatA.m_formatId = apl::FourCC("TARC");
    Put(g_format.m_shortName, "tarc");
    Put(g_formatA.m_shortName, "tarc");
    Put(g_format.m_description, "Test archive");
    Put(g_formatA.m_description, "Test archive");
    g_format.m_extensions = kExt;
    g_formatA.m_extensions = kExtA;
    g_info.m_formatCount = g_infoA.m_formatCount = 1;
    g_info.m_formats = &g_format;
    g_infoA.m_formats = &g_formatA;
}

}  // namespace

EXPORT std::int32_t AMP_CloseArchive(apl::ArchiveHandle, void*) { return 0; }

#if defined(TEST_FORM_WW)
EXPORT std::int32_t AMP_InitW(const apl::HostInfo*) { Fill(); return 0; }
EXPORT std::int32_t AMP_GetPlugInInfoW(const apl::PlugInInfo** i) { *i = &g_info; return 0; }
EXPORT std::int32_t AMP_OpenArchiveWW(const apl::AMP_OpenRequest* r, apl::ArchiveHandle* h) { return Open<char16_t>(r->path, r->question, r->questionContext, h); }
EXPORT std::int32_t AMP_GetArchiveInfoWW(apl::ArchiveHandle, apl::AMP_ListingW* l) { l->count = 2; l->items = g_archive.membersW; return 0; }
EXPORT std::int32_t AMP_FileDecodeWW(apl::ArchiveHandle, apl::AMP_FileInfoW* m, const apl::AMP_ExtractTarget* t) { return Decode(m, t->path); }
EXPORT std::int32_t AMP_FileDecodeStartWW(apl::ArchiveHandle, void*, apl::AMP_FileInfoW* m, const apl::AMP_ExtractTarget* t) { return Decode(m, t->path); }
EXPORT std::int32_t AMP_AddFilesWW(apl::ArchiveHandle, void*, const apl::AMP_AddRequest* r, apl::AMP_FileInfoW** out) { Added(g_addedW, r->names); *out = g_addedW; return 0; }
#else
#if defined(TEST_FORM_W)
EXPORT std::int32_t AMP_InitW(const apl::HostInfo*) { Fill(); return 0; }
EXPORT std::int32_t AMP_GetPlugInInfoW(const apl::PlugInInfo** i) { *i = &g_info; return 0; }
EXPORT std::int32_t AMP_OpenArchiveW(const apl::AMP_OpenRequestW* r, apl::ArchiveHandle* h) { return Open<char>(r->path, r->question, r->questionContext, h); }
#else
EXPORT std::int32_t AMP_Init(const apl::HostInfoA*) { Fill(); return 0; }
EXPORT std::int32_t AMP_GetPlugInInfo(const apl::PlugInInfoA** i) { *i = &g_infoA; return 0; }
EXPORT std::int32_t AMP_OpenArchive(const apl::AMP_OpenRequestA* r, apl::ArchiveHandle* h) { return Open<char>(r->path, r->question, r->questionContext, h); }
#endif
// The W forms take the narrow records under names with a "W".
#if defined(TEST_FORM_W)
#define FORM(name) name##W
#else
#define FORM(name) name
#endif
EXPORT std::int32_t FORM(AMP_GetArchiveInfo)(apl::ArchiveHandle, apl::AMP_ListingA* l) { l->count = 2; l->items = g_archive.membersA; return 0; }
EXPORT std::int32_t FORM(AMP_FileDecode)(apl::ArchiveHandle, apl::AMP_FileInfoA* m, const apl::AMP_ExtractTargetA* t) { return Decode(m, t->path); }
EXPORT std::int32_t FORM(AMP_AddFiles)(apl::ArchiveHandle, void*, const apl::AMP_AddRequestA* r, apl::AMP_FileInfoA** out) { Added(g_addedA, r->names); *out = g_addedA; return 0; }
#endif
