#include "core/constants/blend_mode_names.h"

const std::unordered_map<std::string, std::int32_t>& BlendModeNameTable() {
    static const std::unordered_map<std::string, std::int32_t> table = [] {
        std::unordered_map<std::string, std::int32_t> t;
        for (const auto& e : kBlendModeNames) t.emplace(std::string(e.name), e.mode);
        return t;
    }();
    return table;
}

std::int32_t BlendModeFromName(std::string_view name) {
    const auto& table = BlendModeNameTable();
    auto it = table.find(std::string(name));
    return it == table.end() ? 0 : it->second;
}

std::string BlendModeToName(std::int32_t mode) {
    for (const auto& [name, number] : BlendModeNameTable())
        if (number == mode) return name;
    return "Normal";
}
