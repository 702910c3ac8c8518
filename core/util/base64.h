// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/wintypes.h"

// Writes 4 x ceil(n / 3) characters to `out` (no terminator; the caller sizes
// the buffer). 0, or E_POINTER for a null buffer or null data.
sys::HRESULT Base64Encode(char* out, const std::uint8_t* data, std::size_t count);

// Decodes groups of four characters; a group ends early at "=", and decoding
// stops after the first group that gives fewer than 3 bytes. `outLength` holds
// the capacity of `out` on the way in and the number of bytes written on the
// way out. 0; E_POINTER for a null buffer, null text or zero length;
// E_UNEXPECTED for a character outside the alphabet or a group of fewer than
// two characters; E_NOT_SUFFICIENT_BUFFER when the output does not fit.
sys::HRESULT Base64Decode(std::uint8_t* out, std::size_t* outLength, const char* text, std::size_t textLength);

// Bytes the decoder can write at most for `textLength` characters.
constexpr std::size_t Base64DecodedCapacity(std::size_t textLength) { return (textLength + 3) / 4 * 3; }
constexpr std::size_t Base64EncodedLength(std::size_t count) { return (count + 2) / 3 * 4; }

// Convenience forms over standard containers.
std::string Base64EncodeToString(const std::uint8_t* data, std::size_t count);
sys::HRESULT Base64DecodeToBytes(std::string_view text, std::vector<std::uint8_t>& out);
