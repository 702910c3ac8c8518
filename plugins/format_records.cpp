#include "plugins/format_records.h"

#include <cstring>
#include <string_view>

#include "plugins/plugin_text.h"

void CopyFormatRecord(const apl::FormatInfo& src, apl::FormatInfo* f) {
    f->m_formatFlags = src.m_formatFlags;
    f->m_formatId = src.m_formatId;
    plugtext::CopyFixed(f->m_description, 40, plugtext::FromFixed(src.m_description, 40));
    plugtext::CopyFixed(f->m_shortName, 8, plugtext::FromFixed(src.m_shortName, 8));
    plugtext::CopyFixed(f->m_code2, 8, plugtext::FromFixed(src.m_code2, 8));
    f->m_extensions = plugtext::DupMultiString(src.m_extensions);
    f->m_color = src.m_color;
    f->m_value2 = src.m_value2;
    f->m_text = plugtext::DupString(src.m_text);
}

void ConvertFormatRecord(const apl::FormatInfoA& src, apl::FormatInfo* f) {
    f->m_formatFlags = src.m_formatFlags;
    f->m_formatId = src.m_formatId;
    plugtext::CopyFixed(f->m_description, 40, plugtext::ToWide(plugtext::FromFixed(src.m_description, 40)));
    plugtext::CopyFixed(f->m_shortName, 8, plugtext::ToWide(plugtext::FromFixed(src.m_shortName, 8)));
    plugtext::CopyFixed(f->m_code2, 8, plugtext::ToWide(plugtext::FromFixed(src.m_code2, 8)));
    f->m_extensions = plugtext::AnsiMultiStringToWide(src.m_extensions);
    f->m_color = src.m_color;
    f->m_value2 = src.m_value2;
    f->m_text = plugtext::DupStringFromNarrow(src.m_text);
}

void FreeFormatRecord(apl::FormatInfo* record) {
    plugtext::FreeText(record->m_extensions);
    plugtext::FreeText(record->m_text);
    record->m_extensions = nullptr;
    record->m_text = nullptr;
}

namespace {

bool SameText(const char16_t* a, const char16_t* b) {
    if (!a || !b) return a == b;
    return std::u16string_view(a) == std::u16string_view(b);
}

bool SameList(const char16_t* a, const char16_t* b) {
    if (!a || !b) return a == b;
    return plugtext::SplitList(a) == plugtext::SplitList(b);
}

}  // namespace

bool SameFormatRecord(const apl::FormatInfo& x, const apl::FormatInfo& y) {
    return x.m_formatFlags == y.m_formatFlags && x.m_formatId == y.m_formatId && x.m_color == y.m_color &&
           x.m_value2 == y.m_value2 && std::memcmp(x.m_description, y.m_description, sizeof x.m_description) == 0 &&
           std::memcmp(x.m_shortName, y.m_shortName, sizeof x.m_shortName) == 0 &&
           std::memcmp(x.m_code2, y.m_code2, sizeof x.m_code2) == 0 && SameList(x.m_extensions, y.m_extensions) &&
           SameText(x.m_text, y.m_text);
}

bool SameInfoHeader(const apl::PlugInInfo& a, const apl::PlugInInfo& b) {
    return a.m_value0 == b.m_value0 && a.m_value1 == b.m_value1 && a.m_iconIndex == b.m_iconIndex &&
           a.m_formatCount == b.m_formatCount && std::memcmp(a.m_name, b.m_name, sizeof a.m_name) == 0;
}
