// The host's copies of the archive and decoder format records a plug-in
// hands out: fixed texts re-terminated, the extension list and the text
// duplicated (the narrow form converted), so that the copy owns everything.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/plugins/abi/plugin_abi.h"
#include "plugins/plugin_text.h"

void CopyFormatRecord(const apl::FormatInfo& src, apl::FormatInfo* dst);
void ConvertFormatRecord(const apl::FormatInfoA& src, apl::FormatInfo* dst);
// Frees what a copy owns (the extension list and the text).
void FreeFormatRecord(apl::FormatInfo* record);

// Whether two host copies hold the same values and texts.
bool SameFormatRecord(const apl::FormatInfo& a, const apl::FormatInfo& b);
// Whether two host information records agree on everything but their
// format records (numbers, name, icon, format count).
bool SameInfoHeader(const apl::PlugInInfo& a, const apl::PlugInInfo& b);

// Whether `count` records of a type without pointers or padding hold the
// same bytes (the host's copies start zero-filled, so unused text tails
// compare equal).
template <class T>
bool SameFlatRecords(const T* a, const T* b, int count) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (count <= 0) return true;
    if (!a || !b) return a == b;
    return std::memcmp(a, b, sizeof(T) * static_cast<std::size_t>(count)) == 0;
}

// The display name of a wide or narrow information record, as wide text.
inline std::u16string RecordName(const char16_t* text, std::size_t capacity) {
    return plugtext::FromFixed(text, capacity);
}
inline std::u16string RecordName(const char* text, std::size_t capacity) {
    return plugtext::ToWide(plugtext::FromFixed(text, capacity));
}

// Copies the information record a plug-in handed out (wide or narrow, its
// format records of type SrcFormat) into the host's `info`, each format record
// made a HostFormat by `copy`. False when there is none or it is unusable.
template <class HostFormat, class SrcFormat, class SrcInfo, class Copy>
bool CopyInfoRecord(const SrcInfo* src, apl::PlugInInfo* info, Copy copy) {
    constexpr int kMaxFormats = 4096;
    if (!src || src->m_formatCount > kMaxFormats || (src->m_formatCount > 0 && !src->m_formats)) return false;
    info->m_value0 = src->m_value0;
    info->m_value1 = src->m_value1;
    plugtext::CopyFixed(info->m_name, 40, RecordName(src->m_name, 40));
    info->m_iconIndex = src->m_iconIndex;
    const int n = src->m_formatCount > 0 ? src->m_formatCount : 0;
    info->m_formatCount = n;
    if (n > 0) {
        auto* formats = new HostFormat[static_cast<std::size_t>(n)]{};
        const auto* from = static_cast<const SrcFormat*>(src->m_formats);
        for (int i = 0; i < n; ++i) copy(from[i], &formats[i]);
        info->m_formats = formats;
    }
    return true;
}
