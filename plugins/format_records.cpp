#include "plugins/format_records.h"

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
