#include "platform/xbase/text4.h"

#include "platform/system/text.h"

namespace xbase {

std::u16string utf8ToUtf16(std::string_view s) { return sys::Utf8ToUtf16(s); }
std::string utf16ToUtf8(std::u16string_view s) { return sys::Utf16ToUtf8(s); }

std::size_t utf8Cut(std::string_view s, std::size_t n) {
    if (n >= s.size()) return s.size();
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace xbase
