// The properties of one audio or video stream (duration, frame size, codec
// ...), keyed 61440-61445 and 61696-61713, each an integer, a real number or
// a text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

class MediaMetadata {
public:
    static bool IsMediaKey(std::uint16_t key) {
        return (key >= 61440 && key <= 61445) || (key >= 61696 && key <= 61713);
    }
    // False for a key outside the two ranges.
    bool SetInt(std::uint16_t key, std::int64_t v) { return Set(key, v); }
    bool SetDouble(std::uint16_t key, double v) { return Set(key, v); }
    bool SetText(std::uint16_t key, std::string_view v) { return Set(key, std::string(v)); }

    bool Has(std::uint16_t key) const { return m_values.count(key) != 0; }
    int GetCount() const { return static_cast<int>(m_values.size()); }
    // Integers and reals convert to each other; texts do not.
    bool GetInt(std::uint16_t key, std::int64_t* out) const;
    bool GetDouble(std::uint16_t key, double* out) const;
    // Texts as stored; numbers in decimal.
    bool GetText(std::uint16_t key, std::string* out) const;
    // Decimal text of the number, for key 61440 only (empty otherwise).
    std::string GetDecimalText(std::uint16_t key) const;

private:
    using Value = std::variant<std::int64_t, double, std::string>;
    bool Set(std::uint16_t key, Value v) {
        if (!IsMediaKey(key)) return false;
        m_values[key] = std::move(v);
        return true;
    }
    std::map<std::uint16_t, Value> m_values;
};
