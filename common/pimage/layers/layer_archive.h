// CEMLayerArchive: one layer's archived state (image, mask, 3x2 transform and
// the oversize flag) in memory and in a temporary file of its own. The image
// is stored cropped to its visible pixels and restored onto a cleared canvas.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "common/pimage/bitmap/dib.h"

class CDIBAndCachedVersions;

// m11, m12, m21, m22, dx, dy.
using LayerMatrix = std::array<float, 6>;
inline constexpr LayerMatrix kIdentityMatrix = {1, 0, 0, 1, 0, 0};

// The visible bounds of a bitmap, top-down, right and bottom exclusive: pixels
// with non-zero alpha (32/64 bits) or non-zero value (grey); the whole bitmap
// for other formats. Empty (0,0,0,0) when nothing is visible.
RECT GetDIBContentBounds(const CDIBPtr& dib);

class CEMLayerArchive {
public:
    enum : std::uint32_t { kHasTransform = 1, kHasImage = 2, kHasMask = 4 };

    // A copy of another archive's file (when sourceFile exists).
    CEMLayerArchive(const std::filesystem::path& folder, const std::filesystem::path& sourceFile);
    CEMLayerArchive(const std::filesystem::path& folder, const CDIBPtr& image, const CDIBPtr& mask,
                    const LayerMatrix& transform, std::int32_t oversize, std::int32_t loaded);
    virtual ~CEMLayerArchive();
    CEMLayerArchive(const CEMLayerArchive&) = delete;
    CEMLayerArchive& operator=(const CEMLayerArchive&) = delete;

    int Write(bool releaseMemory);
    int Read();
    void ReleaseMemory();

    void SetImage(const CDIBPtr& dib);
    void SetMask(const CDIBPtr& dib);
    void SetTransform(const LayerMatrix& matrix);

    // The archived image (level 0) or its display version (level 1: an 8-bit
    // copy of a 16-bit-per-channel image), scaled copies and top-down regions
    // of them; the two most recent scaled copies are kept.
    CDIBPtr GetImage(int level = 0);
    CDIBPtr GetScaledImage(int width, int height, int level = 0);
    CDIBPtr GetScaledImageRegion(int width, int height, const RECT& rect, int level = 0);
    CDIBPtr GetMask();
    CDIBPtr GetScaledMask(int width, int height);
    CDIBPtr GetScaledMaskRegion(int width, int height, const RECT& rect);
    LayerMatrix GetTransform();
    LayerMatrix GetReadTransform();
    std::int32_t GetOversize();
    std::uint32_t GetFlags();
    bool IsLoaded() const { return m_loaded != 0; }
    const std::filesystem::path& GetFolder() const { return m_folder; }
    const std::filesystem::path& GetFileName() const { return m_fileName; }

private:
    void CreateTempFile();
    void ReleaseMemoryLocked();
    static CDIBPtr RestoreCroppedImage(const CDIBPtr& image, std::int32_t width, std::int32_t height,
                                       const RECT& bounds);

    std::mutex m_lock;
    std::filesystem::path m_folder;
    std::filesystem::path m_fileName;
    std::atomic<std::int32_t> m_loaded{0};
    std::uint32_t m_flags = 0;
    std::shared_ptr<CDIBAndCachedVersions> m_imageHolder;
    std::shared_ptr<CDIBAndCachedVersions> m_maskHolder;
    LayerMatrix m_transform = kIdentityMatrix;
    LayerMatrix m_readTransform = kIdentityMatrix;
    std::int32_t m_oversize = 0;
};
