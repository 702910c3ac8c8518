#include "common/pimage/layers/layer_archive.h"

#include <cstring>
#include <fstream>
#include <system_error>

#include <cereal/archives/binary.hpp>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/blend_image.h"
#include "common/pimage/layers/dib_archive.h"
#include "common/pimage/layers/em_layer.h"
#include "platform/system/fs.h"

RECT GetDIBContentBounds(const CDIBPtr& dib) {
    RECT none{0, 0, 0, 0};
    if (!dib) return none;
    const int w = dib->GetWidth(), h = dib->GetHeight(), bpp = dib->GetBitCount();
    const bool alpha = bpp == 32 || bpp == 64;
    const bool grey = dib->GetPixelFormat() == kDIB_Gray8 || dib->GetPixelFormat() == kDIB_Gray16;
    if (!alpha && !grey) return RECT{0, 0, w, h};
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = dib->GetScanLine(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            bool visible;
            switch (bpp) {
                case 32: visible = row[x * 4 + 3] != 0; break;
                case 64: visible = reinterpret_cast<const std::uint16_t*>(row)[x * 4 + 3] != 0; break;
                case 16: visible = reinterpret_cast<const std::uint16_t*>(row)[x] != 0; break;
                default: visible = row[x] != 0; break;
            }
            if (!visible) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return none;
    return RECT{left, top, right + 1, bottom + 1};
}

namespace {

// A bitmap holding the rectangle (top-down) of the source.
CDIBPtr CropDIB(const CDIBPtr& src, const RECT& r) {
    auto factory = GetDIBFactory();
    const int w = r.right - r.left, h = r.bottom - r.top, bpp = src->GetBitCount();
    CDIBPtr out = bpp == 8 ? factory->GetGrayDIB(w, h) : factory->GetDIB(w, h, bpp, 0, nullptr, nullptr, bpp == 16);
    if (!out) return {};
    const int H = src->GetHeight();
    const std::size_t bytes = static_cast<std::size_t>(w) * bpp / 8;
    for (int y = 0; y < h; ++y)
        std::memcpy(out->GetScanLine(h - 1 - y), src->GetScanLine(H - 1 - (r.top + y)) + static_cast<std::size_t>(r.left) * bpp / 8,
                    bytes);
    return out;
}

}  // namespace

CEMLayerArchive::CEMLayerArchive(const std::filesystem::path& folder, const std::filesystem::path& sourceFile)
    : m_folder(folder),
      m_imageHolder(std::make_shared<CDIBAndCachedVersions>(1)),
      m_maskHolder(std::make_shared<CDIBAndCachedVersions>(0)) {
    CreateTempFile();
    std::error_code ec;
    if (!m_fileName.empty() && !sourceFile.empty() && std::filesystem::exists(sourceFile, ec))
        std::filesystem::copy_file(sourceFile, m_fileName, std::filesystem::copy_options::overwrite_existing, ec);
}

CEMLayerArchive::CEMLayerArchive(const std::filesystem::path& folder, const CDIBPtr& image, const CDIBPtr& mask,
                                 const LayerMatrix& transform, std::int32_t oversize, std::int32_t loaded)
    : m_folder(folder),
      m_loaded(loaded),
      m_imageHolder(std::make_shared<CDIBAndCachedVersions>(1)),
      m_maskHolder(std::make_shared<CDIBAndCachedVersions>(0)),
      m_transform(transform),
      m_oversize(oversize) {
    CreateTempFile();
    if (image) {
        m_imageHolder->SetImage(image, 0);
        m_flags |= kHasImage | kHasTransform;
    }
    if (mask) {
        m_maskHolder->SetImage(mask, 0);
        m_flags |= kHasMask | kHasTransform;
    }
}

CEMLayerArchive::~CEMLayerArchive() {
    if (!m_fileName.empty()) sys::DeleteFile(m_fileName);
    m_imageHolder.reset();
    m_maskHolder.reset();
}

void CEMLayerArchive::CreateTempFile() {
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    std::filesystem::path out;
    if (sys::GetTempFileName(m_folder, "QEL", 0, &out) != 0) m_fileName = out;
}

int CEMLayerArchive::Write(bool releaseMemory) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fileName.empty()) return 0;
    std::error_code ec;
    std::filesystem::remove(m_fileName, ec);
    // A bitmap the record cannot hold is not announced.
    const CDIBPtr image = m_imageHolder->GetDisplayImage(0), mask = m_maskHolder->GetDisplayImage(0);
    std::uint32_t flags = m_flags;
    if ((flags & kHasImage) && !IsArchivableDIB(image)) flags &= ~static_cast<std::uint32_t>(kHasImage);
    if ((flags & kHasMask) && !IsArchivableDIB(mask)) flags &= ~static_cast<std::uint32_t>(kHasMask);
    bool ok = false;
    {
        std::ofstream out(m_fileName, std::ios::binary | std::ios::trunc);
        if (out) {
            try {
                cereal::BinaryOutputArchive ar(out);
                ar(flags);
                if (flags & kHasTransform)
                    for (float v : m_transform) ar(v);
                if (flags & kHasImage) {
                    const std::int32_t w = image->GetWidth(), h = image->GetHeight();
                    const RECT b = GetDIBContentBounds(image);
                    const int bw = b.right - b.left, bh = b.bottom - b.top;
                    if ((bw >= w && bh >= h) || bw <= 0 || bh <= 0) {
                        WriteDIBRecord(ar, image);
                    } else {
                        CDIBPtr crop = CropDIB(image, b);
                        if (!crop) throw cereal::Exception("crop failed");
                        WriteDIBRecord(ar, crop);
                    }
                    const std::int32_t bounds[4] = {b.left, b.top, b.right, b.bottom};
                    ar(w, h, bounds[0], bounds[1], bounds[2], bounds[3]);
                }
                if (flags & kHasMask) WriteDIBRecord(ar, mask);
                ar(m_oversize);
                out.flush();
                // Closing writes what the stream still buffers: a full disk
                // can show only here.
                out.close();
                ok = !out.fail();
            } catch (const std::exception&) {
                ok = false;
            }
        }
    }
    if (!ok) {
        std::filesystem::remove(m_fileName, ec);
        return 0;
    }
    if (releaseMemory) ReleaseMemoryLocked();
    return 1;
}

CDIBPtr CEMLayerArchive::RestoreCroppedImage(const CDIBPtr& image, std::int32_t width, std::int32_t height,
                                             const RECT& bounds) {
    auto factory = GetDIBFactory();
    const int bpp = image->GetBitCount();
    CDIBPtr full = bpp == 8 ? factory->GetGrayDIB(width, height)
                            : factory->GetDIB(width, height, bpp, 0, nullptr, nullptr, bpp == 16);
    if (!full) return image;
    for (int r = 0; r < height; ++r) std::memset(full->GetScanLine(r), 0, static_cast<std::size_t>(full->GetStride()));
    BlendParams p;
    p.x = bounds.left;
    p.y = bounds.top;
    BlendImage(full, {}, image, {}, p);
    return full;
}

int CEMLayerArchive::Read() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::error_code ec;
    if (m_fileName.empty() || !std::filesystem::exists(m_fileName, ec)) return 0;
    const std::uint64_t size = std::filesystem::file_size(m_fileName, ec);
    if (ec) return 0;
    std::ifstream in(m_fileName, std::ios::binary);
    if (!in) return 0;
    auto left = [&]() -> std::uint64_t {
        const auto pos = in.tellg();
        return pos < 0 ? 0 : size - static_cast<std::uint64_t>(pos);
    };
    try {
        cereal::BinaryInputArchive ar(in);
        ar(m_flags);
        CDIBPtr image, mask;
        if (m_flags & kHasTransform)
            for (float& v : m_transform) ar(v);
        if (m_flags & kHasImage) {
            image = ReadDIBRecord(ar, left());
            if (!image) return 0;
            std::int32_t w = 0, h = 0, b[4] = {0, 0, 0, 0};
            ar(w, h, b[0], b[1], b[2], b[3]);
            if (w <= 0 || h <= 0 || w > kDIBMaxDimension || h > kDIBMaxDimension) return 0;
            if (image->GetWidth() < w || image->GetHeight() < h) {
                // The crop must lie inside the full image.
                if (b[0] < 0 || b[1] < 0 || b[0] + image->GetWidth() > w || b[1] + image->GetHeight() > h) return 0;
                image = RestoreCroppedImage(image, w, h, RECT{b[0], b[1], b[2], b[3]});
            }
        }
        if (m_flags & kHasMask) {
            mask = ReadDIBRecord(ar, left());
            if (!mask || (mask->GetPixelFormat() != kDIB_Gray8 && mask->GetPixelFormat() != kDIB_Gray16)) return 0;
            if (!image) image = GetDIBFactory()->GetDIB(mask->GetWidth(), mask->GetHeight(), 1);
        }
        std::int32_t oversize = 0;
        ar(oversize);
        m_imageHolder->SetImage(image, 1);
        m_maskHolder->SetImage(mask, 1);
        m_oversize = oversize;
    } catch (const std::exception&) {
        return 0;
    }
    m_readTransform = m_transform;
    m_loaded = 1;
    return 1;
}

void CEMLayerArchive::ReleaseMemoryLocked() {
    m_imageHolder = std::make_shared<CDIBAndCachedVersions>(1);
    m_maskHolder = std::make_shared<CDIBAndCachedVersions>(0);
    m_transform = kIdentityMatrix;
    m_readTransform = kIdentityMatrix;
    m_flags = 0;
    m_loaded = 0;
    m_oversize = 0;
}

void CEMLayerArchive::ReleaseMemory() {
    std::lock_guard<std::mutex> guard(m_lock);
    ReleaseMemoryLocked();
}

void CEMLayerArchive::SetImage(const CDIBPtr& dib) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_imageHolder->SetImage(dib, 0);
    m_flags |= kHasImage;
}
void CEMLayerArchive::SetMask(const CDIBPtr& dib) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_maskHolder->SetImage(dib, 0);
    m_flags |= kHasMask;
}
void CEMLayerArchive::SetTransform(const LayerMatrix& matrix) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_transform = matrix;
    m_flags |= kHasTransform;
}
CDIBPtr CEMLayerArchive::GetImage(int level) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_imageHolder->GetDisplayImage(level);
}
CDIBPtr CEMLayerArchive::GetScaledImage(int width, int height, int level) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_imageHolder->GetScaledImage(sys::SIZE{width, height}, level);
}
CDIBPtr CEMLayerArchive::GetScaledImageRegion(int width, int height, const RECT& rect, int level) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_imageHolder->GetScaledRegion(sys::SIZE{width, height}, rect, level);
}
CDIBPtr CEMLayerArchive::GetMask() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_maskHolder->GetDisplayImage(0);
}
CDIBPtr CEMLayerArchive::GetScaledMask(int width, int height) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_maskHolder->GetScaledImage(sys::SIZE{width, height}, 0);
}
CDIBPtr CEMLayerArchive::GetScaledMaskRegion(int width, int height, const RECT& rect) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_maskHolder->GetScaledRegion(sys::SIZE{width, height}, rect, 0);
}
LayerMatrix CEMLayerArchive::GetTransform() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_transform;
}
LayerMatrix CEMLayerArchive::GetReadTransform() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_readTransform;
}
std::int32_t CEMLayerArchive::GetOversize() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_oversize;
}
std::uint32_t CEMLayerArchive::GetFlags() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_flags;
}
