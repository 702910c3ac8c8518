// Pixels: a view on caller memory (pointer, stride, size, format, row order)
// and Bitmap, which owns its pixels. Effects work on premultiplied float RGBA;
// LoadRow/StoreRow convert between that and the stored formats.
#pragma once

#include "platform/gfx/core/types.h"

#include <memory>
#include <vector>

namespace gfx {

struct ImageView {
    uint8_t* data = nullptr;
    int64_t stride = 0;  // bytes from one memory row to the next
    uint32_t width = 0;
    uint32_t height = 0;
    PixelFormat format{};
    // True when memory row 0 is the bottom image row (the DIB order).
    bool bottomUp = false;

    bool Valid() const { return data && width && height && BytesPerPixel(format.format) > 0; }
    // Address of image row y (0 = top).
    uint8_t* Row(uint32_t y) const {
        const uint32_t mem = bottomUp ? height - 1 - y : y;
        return data + static_cast<int64_t>(mem) * stride;
    }
};

// Reads `count` pixels of image row y from column x as premultiplied RGBA
// floats (4 per pixel). Alpha-only pixels read as (0, 0, 0, a); pixels of a
// bitmap whose alpha is ignored read as opaque; straight alpha is
// premultiplied on the way in.
void LoadRow(const ImageView& v, uint32_t y, uint32_t x, uint32_t count, float* out);
// Writes premultiplied RGBA floats to the stored format: integer formats take
// the value rounded to nearest and limited to their range; alpha-only keeps
// alpha; straight alpha is divided back out.
void StoreRow(const ImageView& v, uint32_t y, uint32_t x, uint32_t count, const float* in);

// A block of premultiplied RGBA floats covering `rect` (4 floats a pixel,
// rows packed). What every image node renders into.
struct Tile {
    RectL rect{};
    std::vector<float> px;

    void Reset(const RectL& r) {
        rect = r;
        px.assign(size_t(std::max(0, r.Width())) * size_t(std::max(0, r.Height())) * 4, 0.0f);
    }
    // For a renderer that writes every pixel: the size without clearing.
    void ResetForOverwrite(const RectL& r) {
        rect = r;
        px.resize(size_t(std::max(0, r.Width())) * size_t(std::max(0, r.Height())) * 4);
    }
    int32_t Width() const { return rect.Width(); }
    int32_t Height() const { return rect.Height(); }
    float* Row(int32_t y) { return px.data() + size_t(y - rect.top) * size_t(rect.Width()) * 4; }
    const float* Row(int32_t y) const { return px.data() + size_t(y - rect.top) * size_t(rect.Width()) * 4; }
    // The pixel at absolute (x, y), or null outside the tile.
    const float* At(int32_t x, int32_t y) const {
        if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) return nullptr;
        return Row(y) + size_t(x - rect.left) * 4;
    }
};

// Anything that can be drawn: a bitmap or an effect's output. Bounds() is the
// extent of its non-transparent output in its own pixel space (it may be
// kInfiniteRect); Render fills the tile for tile.rect, transparent outside the
// bounds. Images that compute each pixel from the same pixel of one input
// (per-pixel images) expose that, so a chain of them runs row by row over one
// rendered input tile instead of rendering a tile per node.
class Image {
public:
    virtual ~Image() = default;
    virtual RectL Bounds() = 0;
    virtual void Render(Tile& out) = 0;

    // Per-pixel images: the input they read and the row operation. `x`, `y`
    // give the absolute position of the first pixel of the row.
    virtual Image* PerPixelInput() { return nullptr; }
    virtual void ApplyRow(float* /*px*/, int32_t /*count*/, int32_t /*x*/, int32_t /*y*/) const {}

    // A direct route for 8-bit premultiplied BGRA targets: writes the image's
    // pixels of `rect` (in its own space, which is the target's) straight to
    // the target, as StoreRow of the rendered tile would within one level.
    // False, with nothing written, when the image has no such route.
    virtual bool RenderBgra8(const RectL& /*rect*/, const ImageView& /*target*/) { return false; }
};
using ImagePtr = std::shared_ptr<Image>;

// Renders img into out.rect, fusing the run of per-pixel images at its top.
void RenderImage(Image* img, Tile& out);

// For a run of per-pixel images (possibly empty) over a bitmap that covers
// `rect`: renders rect straight into the target (same pixel space), span by
// span, as rendering a tile and storing its rows would. False, with nothing
// written, for any other image or a rect not inside both.
bool RenderRunToTarget(Image* img, const RectL& rect, const ImageView& target);

// True when img is a run of per-pixel images over a bitmap: it writes every
// pixel of any tile it renders (the bitmap clears what lies outside it), so
// the tile need not be cleared first, and any strip of it can be rendered
// without a halo.
bool WritesWholeTile(Image* img);

// A bitmap that owns its pixels (top-down, stride rounded up to 16 bytes).
class Bitmap : public Image {
public:
    static std::shared_ptr<Bitmap> Create(SizeU size, PixelFormat format, uint32_t options = BITMAP_OPTIONS_NONE);
    // Copies `size` rows from src (stride srcStride; row 0 first) into a new bitmap.
    static std::shared_ptr<Bitmap> CreateFrom(SizeU size, PixelFormat format, const void* src, int64_t srcStride,
                                              uint32_t options = BITMAP_OPTIONS_NONE);

    SizeU GetPixelSize() const { return size_; }
    SizeF GetSize() const { return {float(size_.width), float(size_.height)}; }
    PixelFormat GetPixelFormat() const { return format_; }
    uint32_t GetOptions() const { return options_; }
    int64_t Stride() const { return stride_; }
    uint8_t* Data() { return pixels_.data(); }
    const uint8_t* Data() const { return pixels_.data(); }
    ImageView View() const {
        return ImageView{const_cast<uint8_t*>(pixels_.data()), stride_, size_.width, size_.height, format_, false};
    }
    // Copies rows from memory into the rectangle (whole bitmap when null).
    HRESULT CopyFromMemory(const RectU* dst, const void* src, uint32_t srcPitch);
    // Copies a rectangle of another bitmap of the same format to (x, y).
    HRESULT CopyFromBitmap(uint32_t x, uint32_t y, const Bitmap& src, const RectU* srcRect);

    RectL Bounds() override { return {0, 0, int32_t(size_.width), int32_t(size_.height)}; }
    void Render(Tile& out) override;

private:
    Bitmap() = default;
    SizeU size_{};
    PixelFormat format_{};
    uint32_t options_ = 0;
    int64_t stride_ = 0;
    std::vector<uint8_t> pixels_;
};
using BitmapPtr = std::shared_ptr<Bitmap>;

}  // namespace gfx
