// What the small test plug-ins share: their export mark and the plain text
// helpers they fill their records and reports with (ASCII only).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace testplug {

inline std::string Narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out.push_back(static_cast<char>(*s));
    return out;
}
inline std::string Narrow(const char* s) { return s ? s : ""; }

// Text into a fixed array, cut to fit, always terminated.
template <std::size_t N>
void Put(char16_t (&d)[N], const std::string& s) {
    std::size_t i = 0;
    for (; i < s.size() && i + 1 < N; ++i) d[i] = static_cast<unsigned char>(s[i]);
    d[i] = 0;
}
template <std::size_t N>
void Put(char (&d)[N], const std::string& s) {
    std::snprintf(d, N, "%s", s.c_str());
}

}  // namespace testplug
