#include "common/themelib/model/color_scheme.h"

#include <initializer_list>

#include "platform/system/syscolors.h"

SystemColorScheme g_SystemColorSchemes[4] = {};
int g_SystemColorSchemeMode = Theme::kDarkSchemeMode;

namespace {

bool g_schemesFilled = false;

// A slot value: a constant #RRGGBB, or a system colour read when the table
// is filled.
struct SlotValue {
    sys::COLORREF color;
    int sysIndex;  // -1 for a constant
};
constexpr SlotValue Hex(unsigned rrggbb) {
    return {sys::RGB(static_cast<sys::BYTE>(rrggbb >> 16), static_cast<sys::BYTE>(rrggbb >> 8),
                     static_cast<sys::BYTE>(rrggbb)),
            -1};
}
constexpr SlotValue SysColor(int index) { return {0, index}; }

struct SlotRow {
    std::initializer_list<int> slots;
    SlotValue light, dark;
};

// Slots 154, 288 and 317 are not used by anything.
const SlotRow kRows[] = {
    {{0, 179}, Hex(0xC0C0C0), Hex(0x606060)},
    {{1}, Hex(0x000000), Hex(0xD0D0D0)},
    {{2, 5, 22, 23, 33, 34, 37, 38, 64, 65, 68, 72, 88, 109, 110, 112, 113, 129, 133, 173, 181, 183, 232, 239, 256, 258, 306}, Hex(0xE1E1E1), Hex(0x252525)},
    {{3, 25, 39, 44, 45, 52, 66, 69, 89, 111, 127, 144, 175, 187, 199, 206, 210, 243, 248, 249}, Hex(0x000000), Hex(0xCDCDCD)},
    {{4, 9, 81, 93, 119, 128, 131, 172, 196, 201, 289}, Hex(0x000000), Hex(0xFFFFFF)},
    {{6, 307}, Hex(0xEBEBEB), Hex(0x393939)},
    {{7, 241, 255, 310, 314}, Hex(0x404040), Hex(0xCDCDCD)},
    {{8}, Hex(0xF5F5F5), Hex(0x747474)},
    {{10, 11, 244, 245, 308}, Hex(0xC8C8C8), Hex(0x5C5C5C)},
    {{12}, Hex(0x64646E), Hex(0x64646E)},
    {{13, 14, 246, 247, 282}, Hex(0x000000), Hex(0x000000)},
    {{15}, Hex(0x000000), Hex(0x6A6A6A)},
    {{16, 250}, Hex(0x707070), Hex(0xC0C0C0)},
    {{17, 251}, Hex(0xC8C8C8), Hex(0xA1A1A1)},
    {{18, 252}, Hex(0xFFFFFF), Hex(0x404040)},
    {{19, 27, 58, 59, 63, 67, 71, 76, 79, 80, 90, 137, 141, 142, 150, 151, 188, 189, 259, 272, 273, 276, 277, 311, 312, 313}, Hex(0x648FB4), Hex(0x648FB4)},
    {{20, 254}, Hex(0xE1E1E1), Hex(0x808080)},
    {{21}, Hex(0xE1E1E1), Hex(0x202020)},
    {{24}, Hex(0x808080), Hex(0x3F3F3F)},
    {{26, 100, 297, 316}, Hex(0x808080), Hex(0x808080)},
    {{28}, Hex(0x648FB4), Hex(0x3C6895)},
    {{29, 31}, Hex(0xF0F0F0), Hex(0x808080)},
    {{30, 32}, Hex(0xC6C6C6), Hex(0x404040)},
    {{35}, Hex(0x404040), Hex(0xA1A1A1)},
    {{36, 73, 74, 82, 83, 85, 86, 87, 101, 104, 107, 114, 115, 162, 163, 194, 195}, Hex(0xC8C8C8), Hex(0x363636)},
    {{40}, Hex(0xEAEAEA), Hex(0x272727)},
    {{41, 42}, Hex(0x9B9B9B), Hex(0x141414)},
    {{43}, Hex(0xE5E5E5), Hex(0x252525)},
    {{46}, Hex(0xAFAFAF), Hex(0x444444)},
    {{47}, Hex(0xEAEAEA), Hex(0x1F1F1F)},
    {{48}, Hex(0xAFAFAF), Hex(0x141414)},
    {{49}, Hex(0xE7E7E7), Hex(0x363636)},
    {{50}, Hex(0xDCDCDC), Hex(0x212121)},
    {{51}, Hex(0xDADADA), Hex(0x252525)},
    {{53}, Hex(0x707070), Hex(0x808080)},
    {{54}, Hex(0x505050), Hex(0xCDCDCD)},
    {{55, 91}, Hex(0xF0F0F0), Hex(0x5A5A5A)},
    {{56}, Hex(0xB0B0B0), Hex(0x363636)},
    {{57, 78, 92, 146, 159, 166, 168, 169}, Hex(0xE1E1E1), Hex(0x363636)},
    {{60}, Hex(0xFFFFFF), Hex(0x5A5A5A)},
    {{61}, Hex(0xB0B0B0), Hex(0x5A5A5A)},
    {{62, 75, 103}, Hex(0x000000), Hex(0xA1A1A1)},
    {{70, 143, 185, 190, 231, 238}, Hex(0xFFFFFF), Hex(0xFFFFFF)},
    {{77}, Hex(0xC8C8C8), Hex(0x404040)},
    {{84}, Hex(0x808080), Hex(0xCDCDCD)},
    {{94}, Hex(0xECE9D8), Hex(0xECE9D8)},
    {{95}, Hex(0xACA899), Hex(0xACA899)},
    {{96}, Hex(0x000059), Hex(0x4C4CA6)},
    {{97}, Hex(0x46459A), Hex(0x6FCFF3)},
    {{98}, Hex(0xFFFFFF), Hex(0x363636)},
    {{99}, Hex(0x222222), Hex(0x222222)},
    {{102, 105, 108}, Hex(0xC8C8C8), Hex(0x2E2E2E)},
    {{106}, Hex(0xA0A0A0), Hex(0x4B4B4B)},
    {{116}, Hex(0x000000), Hex(0x9F9F9F)},
    {{117}, Hex(0xD8D8D8), Hex(0x1D1D1D)},
    {{118}, Hex(0x404040), Hex(0xA7A7A7)},
    {{120}, Hex(0xFFFFFF), Hex(0x252525)},
    {{121}, Hex(0xC0C0C0), Hex(0x363636)},
    {{122}, Hex(0x9F9F9F), Hex(0x1D1D1D)},
    {{123}, Hex(0xFFFFFF), Hex(0xA1A1A1)},
    {{124}, Hex(0xD8D8D8), Hex(0x252525)},
    {{125, 138}, Hex(0xC8C8C8), Hex(0x555555)},
    {{126, 193}, Hex(0xC0C0C0), Hex(0x141414)},
    {{130}, Hex(0x707070), Hex(0x252525)},
    {{132}, Hex(0x3F3F3F), Hex(0xC6C6C6)},
    {{134}, Hex(0xE6E6E6), Hex(0x2D2D2D)},
    {{135}, Hex(0xC8C8C8), Hex(0x000000)},
    {{136, 191}, Hex(0xC0C0C0), Hex(0x555555)},
    {{139}, Hex(0xE1E1E1), Hex(0x2D2D2D)},
    {{140}, Hex(0x000000), Hex(0x363636)},
    {{145}, Hex(0x808080), Hex(0x7A7A7A)},
    {{147, 160, 167}, Hex(0xF0F0F0), Hex(0x252525)},
    {{148}, Hex(0xE1E1E1), Hex(0x424242)},
    {{149}, Hex(0xF0F0F0), Hex(0x212121)},
    {{152}, Hex(0x9F9F9F), Hex(0xA1A1A1)},
    {{153}, Hex(0x9F9F9F), Hex(0x454545)},
    {{155, 257}, Hex(0xE1E1E1), Hex(0x404040)},
    {{156}, Hex(0xD8D8D8), Hex(0x363636)},
    {{157, 158, 161, 165}, Hex(0xD8D8D8), Hex(0x2D2D2D)},
    {{164}, Hex(0x9F9F9F), Hex(0x2D2D2D)},
    {{170}, Hex(0xFFFFFF), Hex(0x101010)},
    {{171}, Hex(0xF0F0F0), Hex(0x000000)},
    {{174}, Hex(0xCDCDCD), Hex(0x363636)},
    {{176}, Hex(0xA7A7A7), Hex(0x252525)},
    {{177}, Hex(0x101010), Hex(0x9F9F9F)},
    {{178}, Hex(0xA1A1A1), Hex(0x606060)},
    {{180}, Hex(0xE1E1E1), Hex(0x1C1C1C)},
    {{182}, Hex(0xF5F5F5), Hex(0x555555)},
    {{184}, Hex(0xE1E1E1), Hex(0x555555)},
    {{186, 192}, Hex(0xF0F0F0), Hex(0x2D2D2D)},
    {{197, 202, 207}, Hex(0x9F9F9F), Hex(0x1C1C1C)},
    {{198, 200, 203, 205, 208, 209, 240}, Hex(0xF0F0F0), Hex(0x404040)},
    {{204}, Hex(0x9F9F9F), Hex(0x555555)},
    {{211, 212, 213, 214}, Hex(0x464646), Hex(0xCDCDCD)},
    {{215}, Hex(0xAAAAAA), Hex(0x2D2D2D)},
    {{216}, Hex(0xD3D3D3), Hex(0xA8A8A8)},
    {{217}, Hex(0xF4F4F4), Hex(0x787878)},
    {{218, 219, 220, 221}, Hex(0xC6C6C6), Hex(0x3C3C3C)},
    {{222, 223, 224, 225, 226, 227, 228, 229}, Hex(0xE6E6E6), Hex(0x5A5A5A)},
    {{230}, Hex(0x889DA5), Hex(0x889DA5)},
    {{233}, Hex(0xD52A31), Hex(0xD52A31)},
    {{234}, Hex(0xFBB03B), Hex(0xFBB03B)},
    {{235}, Hex(0x009245), Hex(0x009245)},
    {{236}, Hex(0x0071BC), Hex(0x0071BC)},
    {{237}, Hex(0x93278F), Hex(0x93278F)},
    {{242}, Hex(0xE1E1E1), Hex(0x303030)},
    {{253}, Hex(0xE0E8F0), Hex(0xE0E8F0)},
    {{260, 262, 265, 268}, Hex(0x505050), Hex(0x505050)},
    {{261, 266}, Hex(0x151515), Hex(0x151515)},
    {{263}, Hex(0x363636), Hex(0x363636)},
    {{264, 270, 279, 280}, Hex(0xFFFFFF), Hex(0xCDCDCD)},
    {{267}, Hex(0x7B7B7B), Hex(0x7B7B7B)},
    {{269}, Hex(0x6E6E6E), Hex(0x6E6E6E)},
    {{271}, Hex(0x3D3D3D), Hex(0x3D3D3D)},
    {{274}, Hex(0x404040), Hex(0x404040)},
    {{275}, Hex(0x404040), Hex(0x000000)},
    {{278}, Hex(0x121212), Hex(0x121212)},
    {{281}, Hex(0xB8B8B8), Hex(0xB8B8B8)},
    {{283}, SysColor(sys::COLOR_BTNFACE), Hex(0x696969)},
    {{284}, SysColor(sys::COLOR_WINDOWTEXT), Hex(0xF5F5F5)},
    {{285}, Hex(0x0000FF), Hex(0xFF8000)},
    {{286}, SysColor(sys::COLOR_WINDOWTEXT), Hex(0xC0C0C0)},
    {{287}, Hex(0xB4B4B4), Hex(0xB4B4B4)},
    {{290}, Hex(0xE1E1E1), Hex(0x464646)},
    {{291, 295}, Hex(0xEBEBEB), Hex(0x565656)},
    {{292, 296}, Hex(0xF5F5F5), Hex(0x666666)},
    {{293, 294}, Hex(0xD2D2D2), Hex(0x2D2D2D)},
    {{298}, Hex(0xE1E1E1), Hex(0x2C2C2C)},
    {{299}, Hex(0x94AEFF), Hex(0x304A63)},
    {{300}, Hex(0xC8C8C8), Hex(0x212121)},
    {{301}, Hex(0xE6E6E6), Hex(0x555555)},
    {{302}, Hex(0xFFFFFF), Hex(0x626262)},
    {{303}, Hex(0xAAAAAA), Hex(0x323232)},
    {{304}, Hex(0xBCBCBC), Hex(0x1C1C1C)},
    {{305}, Hex(0x969696), Hex(0x363636)},
    {{309}, Hex(0x787878), Hex(0x787878)},
    {{315}, Hex(0x0064E1), Hex(0x004B96)},
};

sys::COLORREF Resolve(const SlotValue& v) { return v.sysIndex < 0 ? v.color : sys::GetSysColor(v.sysIndex); }

}  // namespace

void InitSystemColorSchemes() {
    for (const SlotRow& row : kRows) {
        for (int slot : row.slots) {
            g_SystemColorSchemes[Theme::kLightSchemeMode].colors[slot] = Resolve(row.light);
            g_SystemColorSchemes[Theme::kDarkSchemeMode].colors[slot] = Resolve(row.dark);
        }
    }
    g_schemesFilled = true;
}

bool SystemColorSchemesInitialized() { return g_schemesFilled; }

namespace Theme {

void ResetSchemesForTesting() {
    for (auto& s : g_SystemColorSchemes) s = SystemColorScheme{};
    g_SystemColorSchemeMode = kDarkSchemeMode;
    g_schemesFilled = false;
}

}  // namespace Theme
