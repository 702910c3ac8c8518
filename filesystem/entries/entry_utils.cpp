#include "filesystem/entries/entry_utils.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/resize/resize_dib.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"

bool IsNameNotRepresentable(const std::string& name) {
    if (name.empty()) return false;
    if (name.find_first_of("*?\"<>|") != std::string::npos) return true;
    // A round trip through UTF-16 changes every byte run that is not UTF-8.
    return sys::Utf16ToUtf8(sys::Utf8ToUtf16(name)) != name;
}

void MakeNumberedFileName(const std::string& path, std::string& result, char separator, CDataManager* dataManager) {
    if (!dataManager) return;
    if (separator == 0) separator = '_';
    std::string working = path;
    const std::size_t slash = working.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    for (;;) {
        struct stat st {};
        if (::lstat(working.c_str(), &st) != 0) break;
        std::string name = working.substr(nameStart);
        const std::size_t dot = name.find_last_of('.');
        const std::size_t stemEnd = dot == std::string::npos ? name.size() : dot;
        const std::string extension = name.substr(stemEnd);
        // Walk back from the stem's last character over digits (never past
        // its first character).
        long long number = 1;
        std::size_t cut = stemEnd;
        if (stemEnd > 0) {
            std::size_t i = stemEnd - 1;
            while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i]))) --i;
            if (name[i] == separator) {
                const std::string digits = name.substr(i + 1, stemEnd - i - 1);
                number = digits.empty() ? 0 : std::stoll(digits);
                cut = i;
            }
        }
        name = name.substr(0, cut) + separator + std::to_string(number + 1) + extension;
        working = working.substr(0, nameStart) + name;
    }
    result = working;
}

bool IsLibraryFile(const char* path) {
    if (!path) return false;
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    if (!dot || (slash && slash > dot)) return false;
    return strcasecmp(dot, ".library-ms") == 0;
}

bool IsSameFileTimeMs(const sys::FILETIME& a, const sys::FILETIME& b) {
    const std::uint64_t ta = (std::uint64_t{a.dwHighDateTime} << 32) | a.dwLowDateTime;
    const std::uint64_t tb = (std::uint64_t{b.dwHighDateTime} << 32) | b.dwLowDateTime;
    return ta / 10000 == tb / 10000;
}

bool FitDIBIntoBox(const CDIBPtr& source, std::uint64_t box, int squareSide, int useSquare, CDIBPtr& result) {
    if (!source) return false;
    const int boxWidth = useSquare ? squareSide : static_cast<int>(static_cast<std::uint32_t>(box));
    const int boxHeight = useSquare ? squareSide : static_cast<int>(static_cast<std::uint32_t>(box >> 32));
    const int w = source->GetWidth(), h = source->GetHeight();
    if (w <= 0 || h <= 0) return false;
    const float f = std::min(static_cast<float>(boxWidth) / static_cast<float>(w),
                             static_cast<float>(boxHeight) / static_cast<float>(h));
    if (f > 1.0f) {
        result = GetDIBFactory()->CloneDIB(source);
        return true;
    }
    const int tw = std::max(1, static_cast<int>(std::floor(static_cast<float>(w) * f + 0.5f)));
    const int th = std::max(1, static_cast<int>(std::floor(static_cast<float>(h) * f + 0.5f)));
    CDIBPtr resized = ResizeDIBEx(source, sys::SIZE{tw, th}, 1, nullptr, nullptr, 5, 1);
    if (!resized) return false;
    result = resized;
    return true;
}

int ArchivePasswordCallback(int archiveIndex, int flags, const char* fileName, int capacity, char* buffer) {
    (void)archiveIndex;
    (void)fileName;
    if (buffer && capacity > 0) std::memset(buffer, 0, static_cast<std::size_t>(capacity));
    if ((flags & (0x1 | 0x4 | 0x8)) == 0) return -13;
    static std::once_flag logged;
    std::call_once(logged, [] {
        sys::DebugOut("ArchivePasswordCallback: skipped, the archive folders' password cache is not available yet\n");
    });
    return buffer && buffer[0] ? 0 : -9;
}

int NoArchivePasswordCallback(int, int, const char*, int, char*) { return -9; }
