#include "core/util/base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

sys::HRESULT Base64Encode(char* out, const std::uint8_t* data, std::size_t count) {
    if (!out || (!data && count != 0)) return sys::E_POINTER;
    if (!data) return sys::E_POINTER;
    std::size_t o = 0;
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) | data[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    const std::size_t rest = count - i;
    if (rest == 1) {
        const std::uint32_t v = std::uint32_t(data[i]) << 16;
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = '=';
        out[o++] = '=';
    } else if (rest == 2) {
        const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = '=';
    }
    return sys::S_OK;
}

sys::HRESULT Base64Decode(std::uint8_t* out, std::size_t* outLength, const char* text, std::size_t textLength) {
    if (!out || !outLength || !text || textLength == 0) {
        if (outLength) *outLength = 0;
        return sys::E_POINTER;
    }
    const std::size_t capacity = *outLength;
    std::size_t written = 0;
    std::size_t pos = 0;
    while (pos < textLength) {
        int sextets[4];
        int n = 0;
        while (n < 4 && pos < textLength) {
            const char c = text[pos];
            if (c == '=') break;
            const int s = SextetOf(c);
            if (s < 0) {
                *outLength = written;
                return sys::E_UNEXPECTED;
            }
            sextets[n++] = s;
            ++pos;
        }
        if (n < 2) {
            *outLength = written;
            return sys::E_UNEXPECTED;
        }
        const int bytes = n - 1;
        if (capacity - written < static_cast<std::size_t>(bytes)) {
            *outLength = written;
            return sys::E_NOT_SUFFICIENT_BUFFER;
        }
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v = (v << 6) | static_cast<std::uint32_t>(k < n ? sextets[k] : 0);
        out[written++] = static_cast<std::uint8_t>(v >> 16);
        if (bytes > 1) out[written++] = static_cast<std::uint8_t>(v >> 8);
        if (bytes > 2) out[written++] = static_cast<std::uint8_t>(v);
        if (bytes < 3) break;
    }
    *outLength = written;
    return sys::S_OK;
}

std::string Base64EncodeToString(const std::uint8_t* data, std::size_t count) {
    std::string out(Base64EncodedLength(count), '\0');
    static const std::uint8_t kNone = 0;
    if (Base64Encode(out.data(), data ? data : &kNone, count) != sys::S_OK) out.clear();
    return out;
}

sys::HRESULT Base64DecodeToBytes(std::string_view text, std::vector<std::uint8_t>& out) {
    out.assign(Base64DecodedCapacity(text.size()) + 1, 0);
    std::size_t length = out.size();
    const sys::HRESULT hr = Base64Decode(out.data(), &length, text.data(), text.size());
    out.resize(hr == sys::S_OK ? length : 0);
    return hr;
}
