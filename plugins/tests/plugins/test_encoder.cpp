// A small encoder plug-in for the host's tests, built in three forms:
//   TEST_FORM_WIDE        prefixed wide entry points (IEP_...W)
//   TEST_FORM_NARROW      prefixed narrow entry points (IEP_ImageEncode, ...)
//   TEST_FORM_UNPREFIXED  unprefixed entry points (IE_...)
// It writes no image: the file it is asked to write receives a report of
// what reached it, one "key=value" line each, so that the tests can see the
// records the host built. Format "TENC", extension "tenc"; with TEST_PAGES it
// also offers page-by-page writing (and ImageEncodeFinish unless
// TEST_OMIT_FINISH). With TEST_LAYERED (wide, with pages) the format is the
// layered one, "QELC": each page adds a line with its size, depth and text.
// $TOLVEX_TEST_ENCODE_FAULT set makes ImageEncode fault.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/plugins/abi/certificate_abi.h"
#include "platform/plugins/abi/encoder_abi.h"
#include "platform/plugins/abi/version_abi.h"
#include "plugins/tests/plugins/test_plugin_text.h"

using testplug::Narrow;

APL_DEFINE_VERSION_RECORD(1, 0, 0, 0, "QEL Systems", TEST_NAME);
APL_DEFINE_CERTIFICATE_TABLE();

namespace {

template <class Char>
std::string Text(const Char* s) {
    if constexpr (sizeof(Char) == 1) return s ? std::string(s) : std::string("(null)");
    else return s ? Narrow(s) : std::string("(null)");
}

template <class Target, class Page>
std::int32_t Report(const Target* target, const Page* page, const char* form) {
    if (std::getenv("TOLVEX_TEST_ENCODE_FAULT")) {
        volatile int* p = nullptr;
        *p = 1;
    }
    if (!target || !target->path || !page) return -2001;
    FILE* f = std::fopen(Text(target->path).c_str(), "w");
    if (!f) return -2005;
    bool zeroTail = true;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(page);
    for (int i = 96; i < 112; ++i) zeroTail = zeroTail && bytes[i] == 0;
    std::fprintf(f, "form=%s\nformat=%08x\npixelFormat=%x\nbits=%p\ntext64=%s\ntext80=%s\nzeroTail=%d\nvalue52=%d\n",
                 form, target->formatId, page->pixelFormat, static_cast<const void*>(page->bits),
                 Text(page->text64).c_str(), Text(page->text80).c_str(), zeroTail ? 1 : 0, page->value52);
    std::fclose(f);
    return 0;
}

apl::PlugInInfo g_info{};
apl::IEP_FormatInfoS g_format{};
apl::PlugInInfoA g_infoA{};
apl::IEP_FormatInfoSA g_formatA{};

void Fill() {
    const char16_t name[] = u"" TEST_NAME;
    std::memcpy(g_info.m_name, name, sizeof name);
    g_format.m_formatFlags = 1;
#ifdef TEST_PAGES
    g_format.m_formatFlags |= apl::kEncoderMultiPage;
#endif
#ifdef TEST_LAYERED
    g_format.m_formatFlags |= 0x800;  // keeps layers
    g_format.m_formatId = apl::FourCC("QELC");
    const char16_t desc[] = u"Test layered format";
    std::memcpy(g_format.m_description, desc, sizeof desc);
    std::memcpy(g_format.m_shortName, u"QELC", 10);
    std::memcpy(g_format.m_extension, u"qelc", 10);
#else
    g_format.m_formatId = apl::FourCC("TENC");
    const char16_t desc[] = u"Test encoder format";
    std::memcpy(g_format.m_description, desc, sizeof desc);
    std::memcpy(g_format.m_shortName, u"TENC", 10);
    std::memcpy(g_format.m_extension, u"tenc", 10);
#endif
    g_info.m_formatCount = 1;
    g_info.m_formats = &g_format;
    std::strcpy(g_infoA.m_name, TEST_NAME);
    g_formatA.m_formatFlags = g_format.m_formatFlags;
    g_formatA.m_formatId = g_format.m_formatId;
    std::strcpy(g_formatA.m_description, "Test encoder format");
    std::strcpy(g_formatA.m_shortName, "TENC");
    std::strcpy(g_formatA.m_extension, "tenc");
    g_infoA.m_formatCount = 1;
    g_infoA.m_formats = &g_formatA;
}

std::int32_t Formats(std::uint32_t, const void*, std::int32_t* count, std::int32_t* formats) {
    if (!count || !formats || *count < 1) return -2001;
#ifdef TEST_LAYERED
    if (*count < 2) return -2001;
    formats[0] = 0x128;
    formats[1] = 0x28;
    *count = 2;
#else
    formats[0] = 0x28;
    *count = 1;
#endif
    return 0;
}

[[maybe_unused]] int g_handle = 0;
[[maybe_unused]] FILE* g_pages = nullptr;

}  // namespace

#if defined(TEST_FORM_WIDE)
EXPORT std::int32_t IEP_InitW(const apl::HostInfo*) { Fill(); return 0; }
EXPORT std::int32_t IEP_GetPlugInInfoW(const apl::PlugInInfo** i) { *i = &g_info; return 0; }
EXPORT std::int32_t IEP_GetValidPixelFormats(std::uint32_t f, const void* p, std::int32_t* c, std::int32_t* a) { return Formats(f, p, c, a); }
EXPORT std::int32_t IEP_ImageEncodeW(const apl::EncodeTarget* t, const void*, const apl::EncodeOptions*, const apl::IEP_PageInfoW* p, const apl::EncodeProgress*) { return Report(t, p, "wide"); }
#ifdef TEST_PAGES
EXPORT std::int32_t IEP_ImageEncodeStartW(std::int32_t, const apl::EncodeTarget* t, const apl::EncodeOptions*, apl::EncodeHandle* h) {
    if (!t || !t->path || g_pages) return -2001;
    g_pages = std::fopen(Text(t->path).c_str(), "w");
    if (!g_pages) return -2005;
    *h = &g_handle;
    return 0;
}
EXPORT std::int32_t IEP_ImageEncodePageW(apl::EncodeHandle, std::int32_t i, const void*, const apl::IEP_PageInfoW* p, const apl::EncodeProgress*) {
    if (!g_pages || !p || !p->bitmapInfo) return -2001;
    const auto& h = p->bitmapInfo->bmiHeader;
    std::fprintf(g_pages, "page=%d size=%dx%d bpp=%d metadata=%d text=%.40s\n", i, h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight,
                 h.biBitCount, p->metadata ? 1 : 0, Text(p->text80).c_str());
    return 0;
}
EXPORT std::int32_t IEP_ImageEncodeFinish(apl::EncodeHandle, const apl::EncodeProgress*) {
    if (!g_pages) return -2001;
    std::fclose(g_pages);
    g_pages = nullptr;
    return 0;
}
#endif
#elif defined(TEST_FORM_NARROW)
EXPORT std::int32_t IEP_Init(const apl::HostInfoA*) { Fill(); return 0; }
EXPORT std::int32_t IEP_GetPlugInInfo(const apl::PlugInInfoA** i) { *i = &g_infoA; return 0; }
EXPORT std::int32_t IEP_GetValidPixelFormats(std::uint32_t f, const void* p, std::int32_t* c, std::int32_t* a) { return Formats(f, p, c, a); }
EXPORT std::int32_t IEP_ImageEncode(const apl::EncodeTargetA* t, const void*, const apl::EncodeOptions*, const apl::IEP_PageInfoA* p, const apl::EncodeProgress*) { return Report(t, p, "narrow"); }
#ifdef TEST_PAGES
EXPORT std::int32_t IEP_ImageEncodeStart(std::int32_t, const apl::EncodeTargetA* t, const apl::EncodeOptions*, apl::EncodeHandle* h) {
    if (!t || !t->path) return -2001;
    *h = &g_handle;
    return 0;
}
EXPORT std::int32_t IEP_ImageEncodePage(apl::EncodeHandle, std::int32_t, const void*, const apl::IEP_PageInfoA*, const apl::EncodeProgress*) { return 0; }
#ifndef TEST_OMIT_FINISH
EXPORT std::int32_t IEP_ImageEncodeFinish(apl::EncodeHandle, const apl::EncodeProgress*) { return 0; }
#endif
#endif
#else
EXPORT std::int32_t IE_Init(const apl::HostInfo*) { Fill(); return 0; }
EXPORT std::int32_t IE_GetPlugInInfo(const apl::PlugInInfo** i) { *i = &g_info; return 0; }
EXPORT std::int32_t IE_GetValidPixelFormats(std::uint32_t f, const void* p, std::int32_t* c, std::int32_t* a) { return Formats(f, p, c, a); }
EXPORT std::int32_t IE_ImageEncode(const apl::EncodeTarget* t, const void*, const apl::EncodeOptions*, const apl::IEP_PageInfoW* p, const apl::EncodeProgress*) { return Report(t, p, "unprefixed"); }
#endif
