#include "platform/system/syscolors.h"

#include <mutex>

namespace sys {
namespace {

constexpr COLORREF Rgb(unsigned rrggbb) {
    return RGB(static_cast<BYTE>(rrggbb >> 16), static_cast<BYTE>(rrggbb >> 8), static_cast<BYTE>(rrggbb));
}

// The classic scheme, index by index (25 is unused).
constexpr COLORREF kClassic[31] = {
    Rgb(0xC8C8C8), Rgb(0x000000), Rgb(0x99B4D1), Rgb(0xBFCDDB), Rgb(0xF0F0F0), Rgb(0xFFFFFF), Rgb(0x646464),
    Rgb(0x000000), Rgb(0x000000), Rgb(0x000000), Rgb(0xB4B4B4), Rgb(0xF4F7FC), Rgb(0xABABAB), Rgb(0x0078D7),
    Rgb(0xFFFFFF), Rgb(0xF0F0F0), Rgb(0xA0A0A0), Rgb(0x6D6D6D), Rgb(0x000000), Rgb(0x000000), Rgb(0xFFFFFF),
    Rgb(0x696969), Rgb(0xE3E3E3), Rgb(0x000000), Rgb(0xFFFFE1), Rgb(0x000000), Rgb(0x0066CC), Rgb(0xB9D1EA),
    Rgb(0xD7E4F2), Rgb(0x3399FF), Rgb(0xF0F0F0),
};

std::mutex& Lock() {
    static std::mutex m;
    return m;
}
SysColorSource& Source() {
    static SysColorSource s;
    return s;
}

}  // namespace

COLORREF GetClassicSysColor(int index) { return index >= 0 && index <= 30 ? kClassic[index] : 0; }

COLORREF GetSysColor(int index) {
    if (index < 0 || index > 30) return 0;
    SysColorSource source;
    {
        std::lock_guard<std::mutex> g(Lock());
        source = Source();
    }
    return source ? source(index) : kClassic[index];
}

void SetSysColorSource(SysColorSource source) {
    std::lock_guard<std::mutex> g(Lock());
    Source() = std::move(source);
}

}  // namespace sys
