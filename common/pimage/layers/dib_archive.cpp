#include "common/pimage/layers/dib_archive.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"

namespace {

constexpr std::uint64_t kRecordHeaderBytes = 20;

std::int64_t RowBytes(std::int64_t width, int bpp) { return (width * bpp + 7) / 8; }

}  // namespace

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
    std::int32_t width = 0, height = 0, bpp = 0, stride = 0, compression = 0;
    ar(width, height, bpp, stride, compression);
    if (available < kRecordHeaderBytes) return {};
    available -= kRecordHeaderBytes;
    if (width <= 0 || height <= 0 || width > kDIBMaxDimension || height > kDIBMaxDimension) return {};
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64) return {};
    // A 16-bit record is grey; other 16-bit layouts are never written.
    if (bpp == 16 && compression != static_cast<std::int32_t>(kDIBCompressionGray16)) return {};
    const std::int64_t need = RowBytes(width, bpp);
    if (stride < need) return {};
    if (static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height) > available) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    CDIBPtr dib = bpp == 8 ? factory->GetGrayDIB(width, height)
                           : factory->GetDIB(width, height, bpp, 0, nullptr, nullptr, bpp == 16);
    if (!dib || !dib->GetScanLine(0)) return {};
    const std::size_t own = static_cast<std::size_t>(dib->GetStride());
    const std::size_t copy = std::min<std::size_t>(own, static_cast<std::size_t>(stride));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
    for (int r = 0; r < height; ++r) {
        ar(cereal::binary_data(row.data(), row.size()));
        std::uint8_t* out = dib->GetScanLine(r);
        std::memcpy(out, row.data(), copy);
        if (copy < own) std::memset(out + copy, 0, own - copy);
    }
    return dib;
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
