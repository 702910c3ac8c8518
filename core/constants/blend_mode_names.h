// The one table pairing blend-mode numbers with the names the layered file
// stores. Names compare exactly (case-sensitive, whole string).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

struct BlendModeNameEntry {
    std::string_view name;
    std::int32_t mode;
};

// The 27 named modes in number order (25 and 26 have no name).
inline constexpr BlendModeNameEntry kBlendModeNames[] = {
    {"Normal", 0},        {"Screen", 1},       {"Multiply", 2},     {"Dodge", 3},
    {"Burn", 4},          {"Overlay", 5},      {"Difference", 6},   {"Darken", 7},
    {"Lighten", 8},       {"HardLight", 9},    {"SoftLight", 10},   {"Hue", 11},
    {"Saturation", 12},   {"Color", 13},       {"Luminosity", 14},  {"Dissolve", 15},
    {"Exclusion", 16},    {"VividLight", 17},  {"PinLight", 18},    {"LinearLight", 19},
    {"HardMix", 20},      {"Subtract", 21},    {"Divide", 22},      {"DarkerColor", 23},
    {"LighterColor", 24}, {"ScreenOverlay", 27}, {"DiffNoMask", 28},
};

// Name -> number map built once, read-only afterwards.
const std::unordered_map<std::string, std::int32_t>& BlendModeNameTable();

// The number of a name; 0 ("Normal") for a name not in the table.
std::int32_t BlendModeFromName(std::string_view name);
// The name of a number; "Normal" for a number without a name.
std::string BlendModeToName(std::int32_t mode);
