// UTF-8 / UTF-16 conversion used by wide (W) fields.
#pragma once

#include <string>
#include <string_view>

namespace xbase {

std::u16string utf8ToUtf16(std::string_view s);
std::string utf16ToUtf8(std::u16string_view s);
// Length of the longest prefix of s, at most n bytes, that ends on a code-point boundary.
std::size_t utf8Cut(std::string_view s, std::size_t n);

}  // namespace xbase
