#include "common/pimage/layers/dib_archive.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"

bool IsArchivableDIB(const CDIBPtr& dib) {
    if (!dib) return false;
    switch (dib->GetPixelFormat()) {
        case kDIB_BGR24: case kDIB_RGBA64: case kDIB_Gray8: case kDIB_Gray16: case kDIB_BGRA32: return true;
        default: return false;
    }
}

void WriteDIBRecord(cereal::BinaryOutputArchive& ar, const CDIBPtr& dib) {
    const std::int32_t width = std::abs(dib->GetWidth());
    const std::int32_t height = std::abs(dib->GetHeight());
    const std::int32_t bpp = dib->GetBitCount();
    const std::int32_t stride = static_cast<std::int32_t>(dib->GetStride());
    const std::int32_t compression = static_cast<std::int32_t>(dib->GetInfo()->bmiHeader.biCompression);
    ar(width, height, bpp, stride, compression);
    for (int r = 0; r < height; ++r)
        ar(cereal::binary_data(dib->GetScanLine(r), static_cast<std::size_t>(stride)));
}

CDIBPtr ReadDIBRecord(cereal::BinaryInputArchive& ar, std::uint64_t available) {
    auto factory = GetDIBFactory();
    return factory ? factory->GetDIBFromArchive(ar, false, available) : CDIBPtr();
}

bool WriteDIBArchiveFile(const CDIBPtr& dib, const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (!IsArchivableDIB(dib)) return false;
    bool ok = false;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (out) {
            try {
                cereal::BinaryOutputArchive ar(out);
                WriteDIBRecord(ar, dib);
                out.flush();
                out.close();
                ok = !out.fail();
            } catch (const std::exception&) {
                ok = false;
            }
        }
    }
    if (!ok) std::filesystem::remove(path, ec);
    return ok;
}

CDIBPtr ReadDIBArchiveFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    try {
        cereal::BinaryInputArchive ar(in);
        return ReadDIBRecord(ar, size);
    } catch (const std::exception&) {
        return {};
    }
}
