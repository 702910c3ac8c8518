// Reading bitmap records back from binary archives and files.
#include <cereal/archives/binary.hpp>

#include <cstring>
#include <fstream>
#include <new>
#include <system_error>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_factory.h"

namespace {

constexpr std::uint64_t kRecordHeaderBytes = 20;

// The compressions a record of each depth may carry.
bool ValidCompression(int bpp, std::int32_t c) {
    switch (bpp) {
        case 16: return c == static_cast<std::int32_t>(kDIBCompressionGray16);  // records hold grey only
        case 32: return c == 0 || c == static_cast<std::int32_t>(kDIBCompressionAligned32);
        case 64: return c == 0 || c == static_cast<std::int32_t>(kDIBCompressionDeep);
        default: return c == 0;
    }
}

}  // namespace

int CDIB::LoadFromArchive(cereal::BinaryInputArchive& archive, int stripsAllowed, int forceStrips,
                          std::uint64_t available) {
    if (!GetDIBFactory()) throw std::bad_alloc();
    std::int32_t width = 0, height = 0, bpp = 0, rowLength = 0, compression = 0;
    archive(width, height, bpp, rowLength, compression);
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64) return 0;
    // The record comes from a file: refuse what does not fit before allocating.
    const std::int64_t need = (static_cast<std::int64_t>(width) * bpp + 7) / 8;
    if (width <= 0 || height < 0 || width > kDIBMaxDimension || height > kDIBMaxDimension ||
        !ValidCompression(bpp, compression) || rowLength < need || available < kRecordHeaderBytes ||
        (height > 0 && static_cast<std::uint64_t>(rowLength) > available - kRecordHeaderBytes) ||
        static_cast<std::uint64_t>(rowLength) * static_cast<std::uint64_t>(height) > available - kRecordHeaderBytes)
        throw std::bad_alloc();

    m_bits = nullptr;
    m_ownsMemory = 1;
    m_flags = 0;
    m_rowsPadded = 0;
    m_strips.clear();
    // The header as the parameter constructor makes it (8-bit: the grey
    // ramp), with the record's height and compression.
    BuildHeader(width, height == 0 ? 1 : height, bpp, bpp == 8 ? 256 : 0, nullptr, false, false);
    m_info->bmiHeader.biHeight = height;
    m_info->bmiHeader.biCompression = static_cast<sys::DWORD>(compression);

    auto release = [this, bpp] {
        if (m_bits) (bpp == 32 ? DIBFreeAligned : DIBFreeArray)(m_bits);
        m_bits = nullptr;
        FreeStrips();
        DIBFreeArray(m_info);
        m_info = nullptr;
    };
    try {
        bool allocated = false;
        if (forceStrips) {
            allocated = AllocateStrips();
        } else {
            const std::int64_t stride = DIBContiguousStride(width, bpp);
            const std::uint64_t bytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height);
            m_bits = bpp == 32 ? DIBAllocAligned(bytes) : DIBAllocArray(bytes);
            if (m_bits && bpp == 32) m_rowsPadded = stride != static_cast<std::int64_t>(width) * 4 ? 1 : 0;
            allocated = m_bits != nullptr || (stripsAllowed && bpp == 64 && AllocateStrips());
        }
        if (!allocated) throw std::bad_alloc();
        // Whole stored rows are read, so a row length above the stride keeps
        // the next row in its place; bytes the record lacks stay zero.
        const std::size_t own = static_cast<std::size_t>(GetStride());
        const std::size_t copy = std::min<std::size_t>(own, static_cast<std::size_t>(rowLength));
        std::vector<std::uint8_t> row(height > 0 ? static_cast<std::size_t>(rowLength) : 0);
        for (int i = 0; i < height; ++i) {
            archive(cereal::binary_data(row.data(), row.size()));
            std::uint8_t* out = GetScanLine(i);
            std::memcpy(out, row.data(), copy);
            if (copy < own) std::memset(out + copy, 0, own - copy);
        }
    } catch (...) {
        release();
        throw;
    }
    return 1;
}

CDIB::CDIB(FromArchiveTag, cereal::BinaryInputArchive& archive, bool stripsAllowed, bool forceStrips,
           std::uint64_t available) {
    if (!LoadFromArchive(archive, stripsAllowed ? 1 : 0, forceStrips ? 1 : 0, available)) throw std::bad_alloc();
}

CDIB::CDIB(FromFileTag, std::filesystem::path path, bool stripsAllowed, bool forceStrips) {
    if (path.empty()) throw std::bad_alloc();
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) throw std::bad_alloc();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::bad_alloc();
    cereal::BinaryInputArchive archive(in);
    if (!LoadFromArchive(archive, stripsAllowed ? 1 : 0, forceStrips ? 1 : 0, size)) throw std::bad_alloc();
}

CDIBPtr CDIBFactory::GetDIBFromArchive(cereal::BinaryInputArchive& archive, bool forceStrips,
                                       std::uint64_t available) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    try {
        CDIBPtr dib(new CDIB(CDIB::FromArchiveTag{}, archive, m_stripsAllowed != 0, forceStrips, available));
        m_registry[dib->GetBufferKey()] = new RegistryList{new RegistryEntry{dib, dib->GetImageSize()}};
        return dib;
    } catch (...) {
        m_allocationFailed = 1;
        return {};
    }
}

CDIBPtr CDIBFactory::GetDIBFromFile(std::filesystem::path path, bool forceStrips) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    try {
        CDIBPtr dib(new CDIB(CDIB::FromFileTag{}, std::move(path), m_stripsAllowed != 0, forceStrips));
        m_registry[dib->GetBufferKey()] = new RegistryList{new RegistryEntry{dib, dib->GetImageSize()}};
        return dib;
    } catch (...) {
        m_allocationFailed = 1;
        return {};
    }
}
