// CLiquifyRenderer: the liquify preview and result of one layer image. It
// keeps a displacement map at the image's resolution (a float bitmap of the
// graphics layer; liquify_kernels.h says what it holds), changes it with the
// three liquify effects (d2d_liquify_effects.h) on a device context of its
// own, and draws the image through the mesh warp (liquify_mesh_warp.h) into
// its render target on request. A brush weighs map texels by where their
// content is shown now, so the renderer keeps, per tile of 32 x 32 texels,
// the box in which the tile's content is shown: each brush operation draws
// its effect only over the tiles whose box meets the brush, re-reads only the
// mesh vertices there, and the next render redraws only the part of the
// output those vertices cover. A new base image or fill colour redraws all.
//
// The liquify dialog owns the renderer; the brush and the document hold weak
// references. Every operation takes the renderer's (re-entrant) lock; the
// brush writes `pressure`, `feathering` and `radius` on its own thread just
// before it calls an operation.
//
// The render target's rows are in the DIB's order: row 0 is the image's
// bottom row, as in the layer bitmaps, so a read-back DIB's memory row r shows
// the image row of the input's memory row r.
#pragma once

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/gpu/liquify_mesh_warp.h"
#include "common/pimage/layers/liquify_preview.h"

#include <mutex>
#include <vector>

class CLiquifyRenderer : public ILiquifyPreview {
public:
    using HRESULT = gfx::HRESULT;
    using NotifyProc = void (*)(void* data);
    // Texture formats of the base image and the render target.
    static constexpr int kFormatBGRA8 = 87;
    static constexpr int kFormatRGBA16 = 11;

    CLiquifyRenderer(const CDIBPtr& image, NotifyProc notify, void* notifyData);
    ~CLiquifyRenderer() override;
    CLiquifyRenderer(const CLiquifyRenderer&) = delete;
    CLiquifyRenderer& operator=(const CLiquifyRenderer&) = delete;

    // Brush operations; points are image positions over the image's size
    // (0..1, y down). A forward warp along a stroke segment, a pinch or a
    // bulge (the one effect with opposite pressures) and a restore.
    HRESULT AddDispMapSegment(gfx::Point2F from, gfx::Point2F to);
    HRESULT AddPinchPoint(gfx::Point2F point);
    HRESULT AddBulgePoint(gfx::Point2F point);
    HRESULT RestoreAtPoint(gfx::Point2F point);

    // Replaces the warped image. Another size rescales the map (its values
    // are resampled, so the warp keeps its shape); another depth makes a new
    // render target and drops the bitmaps handed out.
    HRESULT SetNewBaseImage(const CDIBPtr& image);
    // Renders and refreshes the last handed-out bitmap; false when none was.
    bool ForceRender();
    // The rendered image as a new DIB (32 or 64 bits, premultiplied); empty
    // on failure, which also marks the renderer failed and tells its owner.
    CDIBPtr GetDisplacedImageDIB();
    // The displaced image inside region (top-down image pixels) as a bitmap
    // of the caller's context, its rows bottom row first; an empty region
    // gives the whole image. The bitmap is kept and refilled while the caller's
    // factory and the region's size stay the same.
    gfx::BitmapPtr CopyDisplacementImageToBitmap(const pgpu::Direct2DContextPtr& context,
                                                 const RECT& region) override;
    sys::SIZE GetImageSize() const override;
    sys::SIZE GetSize() const;
    // Colour (alpha unchanged) and transparency of the pixels no part of the
    // warped image covers.
    void SetFillColor(sys::COLORREF colour);
    void SetFillTransparent(bool transparent);
    // Renders what changed since the last render.
    void Render();

    // Set by the brush before each operation.
    int pressure = 100;       // percent
    int feathering = 25;      // percent, may be negative
    float radius = 0.2f;      // brush width in pixels over the image width

    // 1 until initialisation failed or a read-back could not be made.
    int valid = 1;

    // For tests: the part of the output waiting to be rendered (top-down
    // image pixels) and the map.
    gfx::RectL PendingArea() const;
    gfx::BitmapPtr DisplacementMap() const { return dispMapBitmap; }

private:
    bool InitDirectXStuff(const CDIBPtr& image);
    HRESULT CreateD2DFactory();
    HRESULT InitDevice();
    HRESULT CreateAndSetRenderTarget();
    HRESULT CreateDispMapBufferViewAndBitmap(int w, int h);
    HRESULT CreateDispMapSourceBitmap();
    HRESULT UpdateDisplacementMapSourceBitmap(const gfx::RectL& area);
    HRESULT CreateBaseImageTextureAndView(const CDIBPtr& dib);
    HRESULT ResizeDisplacementMap(float scaleX, float scaleY);
    gfx::BitmapPtr GetSharedDisplacedImageBitmap(const pgpu::Direct2DContextPtr& context);
    // Runs one brush: the effect's properties set, drawn over the part of
    // the map it can change, the source copy and the mesh brought up to date.
    template <class Effect>
    HRESULT RunBrush(gfx::EffectPtr& effect, const float* values, const uint32_t* sizes, uint32_t count,
                     gfx::Point2F centre, const char* function);
    // The parts of the map (runs of tiles along a tile row) whose content is
    // shown within the brush's radius of a point.
    std::vector<gfx::RectL> BrushRuns(gfx::Point2F centre) const;
    // Recomputes where the tiles meeting `area` show their content.
    void RefreshReach(const gfx::RectL& area);
    void MarkFailed();
    // The fill colour premultiplied, as the target stores it.
    void PremultipliedFill(float out[4]) const;

    int height = -1;
    int width = -1;
    float fillColor[4] = {0, 0, 0, 0};
    NotifyProc notify = nullptr;
    void* notifyData = nullptr;
    int textureFormat = kFormatBGRA8;

    mutable std::recursive_mutex lock;
    gfx::FactoryPtr d2dFactory;
    gfx::DeviceContextPtr d2dContext;
    gfx::BitmapPtr targetTexture;       // the displaced image, DIB row order
    gfx::BitmapPtr dispMapBitmap;       // the map the effects draw into
    gfx::BitmapPtr dispMapSourceBitmap;  // its copy that the effects read
    gfx::BitmapPtr baseImageTexture;    // the image, top row first, premultiplied
    gfx::EffectPtr warpEffect;
    gfx::EffectPtr pinchBulgeEffect;
    gfx::EffectPtr restoreEffect;
    gfx::FactoryPtr callerFactory;
    gfx::BitmapPtr sharedBitmap;
    gfx::BitmapPtr outputBitmap;
    gfx::RectU copyRect{};

    pgpu::CLiquifyMeshWarp m_mesh;
    gfx::RectL m_pending{};  // output area to render (top-down)
    static constexpr int kReachTile = 32;
    int m_tilesX = 0, m_tilesY = 0;
    std::vector<gfx::RectF> m_reach;  // per tile, row by row: where its content is shown (pixels)
};
