// A table of owned strings.
#pragma once

#include <string>
#include <string_view>

#include "core/containers/table.h"

class StringTable : public Table<std::string> {
public:
    StringTable() : Table<std::string>(true, &FreeString) {}
    explicit StringTable(std::int32_t n) : Table<std::string>(n, &FreeString) { SetOwnsElements(true); }
    ~StringTable() override = default;

    void AddString(std::string_view text) { Add(new std::string(text)); }
    // The string at `index`, or an empty string outside the table.
    std::string GetString(std::int32_t index) const {
        const std::string* s = GetAt(index);
        return s ? *s : std::string();
    }

    static void FreeString(std::string* s) { delete s; }
};
