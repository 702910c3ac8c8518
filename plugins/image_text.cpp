// The describing texts of an image: its error, its colours, its format code
// and the line lists and tooltips show.
#include <cstdio>

#include "platform/system/fs.h"
#include "platform/system/text.h"
#include "plugins/id_plug_in.h"
#include "plugins/image.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_result_texts.h"
#include "plugins/plugin_strings.h"
#include "plugins/plugin_text.h"

namespace {

// "%1!d!" of a message text replaced by the number.
std::string FormatNumberMessage(std::string text, int number) {
    const std::string mark = "%1!d!";
    const auto at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), std::to_string(number));
    return text;
}

const char* DepthSuffix(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1: return "x2";
        case 2: return "x4";
        case 3: return "x8";
        case 4: return "x16";
        case 5: return "x32";
        case 6: return "x64";
        case 7: return "x128";
        case 8: return "x256";
        case 12: return "x12b";
        case 15: return "x15b";
        case 16: return "x16b";
        case 18: return "x18b";
        case 24: return "x24b";
        case 32: return "x32b";
        case 48: return "x48b";
        case 64: return "x64b";
        default: return "";
    }
}

}  // namespace

std::u16string Image::GetErrorText() {
    std::u16string text;
    GetDecoderResultText(m_decoder, m_lastError, &text, 256);
    return text;
}

std::string Image::DescribePageColours() {
    std::string out = PlugInString(3212);
    IImage::Page* page = PageAt(m_currentPage);
    if (m_pages.empty() || !page) return out;
    const bool grey = (page->flags & kPageGreyScale) != 0;
    const int bits = page->info.bitsPerSample * page->info.samplesPerPixel;
    if (bits >= 1 && bits <= 8) {
        const int count = 1 << bits;
        return grey ? FormatNumberMessage(PlugInString(3225), count) : std::to_string(count);
    }
    if (bits == 15 || bits == 16) return PlugInString(grey ? 3221 : 3214);
    if (bits == 24 || bits == 32) return PlugInString(grey ? 3223 : 3216);
    return grey ? PlugInString(3219) : out;
}

std::string Image::FormatIdToText(std::uint32_t formatId) {
    std::string extension;
    if (!PlugInManager().GetDecoderExtension(formatId, &extension)) return {};
    if (formatId == apl::FourCC("PSF")) return "PDF";
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((formatId >> shift) & 0xFF);
        if (c == 0) break;
        text.push_back(c);
    }
    return sys::UpperCase(text);
}

std::string Image::FormatImageInfoText(const std::string* sourcePath, std::uint32_t formatId, int width, int height,
                                       int bitsPerPixel, int pages, bool parentheses, bool withFolder,
                                       bool withFormat) {
    std::string text;
    if (sourcePath && !sourcePath->empty()) {
        if (withFolder) {
            std::string folder = *sourcePath;
            sys::PathRemoveFileSpec(folder);
            text += folder + "/";
        }
        text += std::string(sys::PathFindFileName(*sourcePath)) + " ";
    }
    bool sizePart = true;
    if (withFormat && width == 32 && height == 32) {
        // Media files report an icon's size.
        for (ID_PlugIn* d : PlugInManager().GetDecoders()) {
            const std::string file = d->FileName();
            if (!sys::EqualsNoCase(file, "ID_Media.apl") && !sys::EqualsNoCase(file, "ID_Media2.apl")) continue;
            for (int i = 0; const apl::IDP_FormatInfoS* f = d->GetFormat(i); ++i)
                if (f->m_format.m_formatId == formatId) sizePart = false;
        }
    }
    if (sizePart && (width == 0 || height == 0)) return text;
    if (parentheses) text += "(";
    if (sizePart) {
        if (pages > 1) text += std::to_string(pages) + "@";
        text += std::to_string(width) + "x" + std::to_string(height) + DepthSuffix(bitsPerPixel) + " ";
    }
    if (withFormat) {
        std::u16string name;
        PlugInManager().GetDecoderFormatName(&name, formatId, true);
        text += plugtext::ToNarrow(std::u16string_view(name));
    }
    if (parentheses) text += ")";
    return sys::LowerCase(text);
}
