#include "common/pimage/develop/develop_settings_fields.h"

#include <algorithm>
#include <charconv>

namespace devtext {

namespace {

std::string IndexKey(std::string_view type, std::string_view id) {
    std::string key;
    key.reserve(type.size() + id.size() + 1);
    key.append(type);
    key.push_back('\n');  // never part of a type
    key.append(id);
    return key;
}

// The index of a stroke key: decimal digits as "%d" writes a value >= 0.
std::optional<int> StrokeIndex(std::string_view digits) {
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace

std::string EntryKey(std::string_view group, int entry, std::string_view field) {
    std::string key(group);
    key += ".[" + std::to_string(entry) + "].";
    key += field;
    return key;
}

std::string StrokeKey(std::string_view group, int entry, int stroke) {
    std::string key(group);
    key += ".[" + std::to_string(entry) + "][" + std::to_string(stroke) + "]";
    return key;
}

std::string CloneHealStrokeKey(int stroke) { return "CloneHealBrushes.[" + std::to_string(stroke) + "]"; }

const std::vector<BandKey>& TuningBandKeys() {
    static const std::vector<BandKey> keys = [] {
        // Bands holds the saturations, hues, brightnesses and contrasts; the
        // text writes saturation, brightness, hue, contrast.
        const std::pair<const char*, int> kinds[] = {{"Sat", 0}, {"Bri", 16}, {"Hue", 8}, {"Contrast", 24}};
        std::vector<BandKey> k;
        for (const auto& [name, first] : kinds)
            for (int b = 0; b < 8; ++b) k.push_back({name + std::to_string(b), first + b});
        return k;
    }();
    return keys;
}

bool SettingsDocument::Parse(std::string_view text) {
    if (!m_doc.Parse(text)) return false;
    m_index.clear();
    m_strings.clear();
    const qel::CXMLNode* parameters = m_doc.Parameters();
    if (!parameters) return true;
    for (std::size_t i = 0; i < parameters->ChildCount(); ++i) {
        const qel::CXMLNode* c = parameters->ChildAt(i);
        if (!c->HasName()) continue;
        const qel::CXMLAttribute* id = c->FindAttribute("id");
        if (!id) continue;
        // The first element of a kind and key is the one that counts.
        if (!m_index.emplace(IndexKey(c->GetName(), id->GetValue()), c).second) continue;
        if (c->GetName() == "string") m_strings.emplace_back(id->GetValue(), c);
    }
    return true;
}

const qel::CXMLNode* SettingsDocument::Find(std::string_view id, std::string_view type) const {
    const auto it = m_index.find(IndexKey(type, id));
    return it == m_index.end() ? nullptr : it->second;
}

bool SettingsDocument::GetInt(std::string_view id, std::int32_t& value) const {
    return COBRAXXMLParser::IntValue(Find(id, "int"), value);
}

bool SettingsDocument::GetFloat(std::string_view id, double& value) const {
    return COBRAXXMLParser::FloatValue(Find(id, "float"), value);
}

bool SettingsDocument::GetString(std::string_view id, std::string& value, std::size_t length) const {
    return COBRAXXMLParser::StringValue(Find(id, "string"), value, length);
}

bool SettingsDocument::GetIntArray(std::string_view id, std::int32_t* values, std::int32_t capacity,
                                   std::int32_t& count) const {
    return COBRAXXMLParser::IntArrayValues(Find(id, "int-array"), values, capacity, count);
}

bool SettingsDocument::GetFloatArray(std::string_view id, double* values, std::int32_t capacity,
                                     std::int32_t& count) const {
    return COBRAXXMLParser::FloatArrayValues(Find(id, "float-array"), values, capacity, count);
}

bool SettingsDocument::GetFloatingPointArray(std::string_view id, float* values, std::int32_t capacity,
                                             std::int32_t& count) const {
    return COBRAXXMLParser::FloatingPointArrayValues(Find(id, "floatingPoint-array"), values, capacity, count);
}

std::optional<std::int32_t> SettingsDocument::ArrayCount(std::string_view id, std::string_view type) const {
    return COBRAXXMLParser::ArrayCount(Find(id, type));
}

std::vector<std::pair<int, std::string>> SettingsDocument::Strokes(std::string_view prefix, std::string_view suffix,
                                                                   std::int32_t limit) const {
    std::vector<std::pair<int, std::string>> strokes;
    for (const auto& [id, node] : m_strings) {
        if (id.size() <= prefix.size() + suffix.size() || id.substr(0, prefix.size()) != prefix ||
            id.substr(id.size() - suffix.size()) != suffix)
            continue;
        const std::optional<int> k = StrokeIndex(id.substr(prefix.size(), id.size() - prefix.size() - suffix.size()));
        // A stroke element without text is missing, as its key would be.
        if (!k || *k >= limit || !node->HasText() || node->GetText().empty()) continue;
        strokes.emplace_back(*k, node->GetText());
    }
    std::sort(strokes.begin(), strokes.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return strokes;
}

}  // namespace devtext
