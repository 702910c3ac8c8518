// CBorder: frames a picture. It makes a larger canvas, covers it with a
// colour or a tiled texture, and places the picture on it through an edge
// mask (straight, soft or a custom shape), optionally with a drop shadow
// under it or a bevel around it. The costly masks stay in four stage caches
// keyed by exactly the settings that change them, so a dialog's reruns with
// other cheap settings reuse them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/pimage/filters/framework/image_filter.h"

class CTextLayout;

class CBorderParams : public CFilterParamsT<CBorderParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int BackgroundType = 0;         // 1: tile the texture; otherwise a colour
    std::uint32_t Background = 0;   // 0x00BBGGRR
    std::string TextureName;        // names the texture (not read by the filter)
    int EdgeType = 0;               // 0 rectangular, 1 the edge picture
    std::string EdgeName;           // compared by the caches when EdgeType is 1
    int TopMargin = 0, BottomMargin = 0, LeftMargin = 0, RightMargin = 0;
    int DropShadowBlur = 0;
    int DropShadowOpacity = 0;      // percent
    int DropShadowAngle = 0;        // degrees; also the bevel's light direction
    int EdgeBlur = 0;
    int BevelSize = 0;
    int BevelStrength = 0;
    double DropShadowDistance = 0;  // shadow offset factor; also the bevel light's height
    int ColoredBevel = 1;
    int BorderMode = 0;             // 1 drop shadow, 2 bevel, else neither
    int PictureWidth = 0, PictureHeight = 0;  // the picture the settings were made on (texture scale)
    CDIBPtr TextureDIB;
    CDIBPtr EdgeDIB;
};

// A font on the screen's drawing context; the border keeps one for its life.
class ScreenFontContext {
public:
    ScreenFontContext();
    ~ScreenFontContext();
    ScreenFontContext(const ScreenFontContext&) = delete;
    ScreenFontContext& operator=(const ScreenFontContext&) = delete;

    // The context with a font of height 8, width 5 and weight 200 in the
    // default face; stores a and b, then 30, 10 and 0.
    void Init(int a, int b);
    void Release();
    bool HasFont() const { return m_font != nullptr; }

    int m_first = 0, m_second = 0, m_third = 0, m_fourth = 0, m_fifth = 0;

private:
    std::unique_ptr<CTextLayout> m_font;
};

// Every pixel (or grey value) halfway towards the colour, each half truncated.
void BlendHalfWithColor(const CDIBPtr& picture, std::uint32_t color);

class CBorderStageCache {
public:
    virtual ~CBorderStageCache() = default;
    virtual void Reset() {
        picture.Release();
        name = "garbage";
    }
    virtual bool IsValid(const CBorderParams& params) const = 0;
    void ResetIfStale(const CBorderParams& params) {
        if (!IsValid(params)) Reset();
    }
    bool NameMatches(const CBorderParams& p) const { return p.EdgeType != 1 || name == p.EdgeName; }

    CDIBPtr picture;
    std::string name = "garbage";
};

class CDropShadowCache : public CBorderStageCache {
public:
    void Reset() override;
    bool IsValid(const CBorderParams& p) const override;
    void Store(const CDIBPtr& mask, const CBorderParams& p);
    int dropShadowBlur = -1, edgeBlur = -1, edgeType = -1;
};

class CEdgeCache : public CBorderStageCache {
public:
    void Reset() override;
    bool IsValid(const CBorderParams& p) const override;
    void Store(const CDIBPtr& mask, const CBorderParams& p);
    int edgeBlur = -1, edgeType = -1, borderMode = 0;
};

class CBevelBlurredEdgeCache : public CBorderStageCache {
public:
    void Reset() override;
    bool IsValid(const CBorderParams& p) const override;
    void Store(const CDIBPtr& mask, const CBorderParams& p);
    int bevelSize = -1, edgeType = -1, top = -1, bottom = -1, left = -1, right = -1, borderMode = 0;
};

class CBorder : public CImageFilter {
public:
    static constexpr int kFilterId = 57;

    CBorder();
    ~CBorder() override;
    void SetCaching(int flag) override;
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
    sys::SIZE GetOutputSize(const CDIBPtr& source, const CFilterParams& params) const override;

    // The canvas size for a picture: (w + L + R, h + T + B).
    static sys::SIZE GetBorderedSize(sys::SIZE picture, const CBorderParams& params);
    static sys::SIZE GetBorderedSize(sys::SIZE picture, int top, int bottom, int left, int right);
    // A margin in pixels for a picture of w + h.
    static int MarginPixels(int margin, int widthPlusHeight);

    // The stages (on the current source).
    bool TileBackground(const CDIBPtr& canvas, const CBorderParams& params);
    bool MakeEdgeMask(const CBorderParams& params);
    bool MakeShadowMask(const CBorderParams& params);
    bool DrawDropShadow(const CDIBPtr& canvas, const CBorderParams& params, int px, int py);
    bool DrawBevel(const CDIBPtr& canvas, const CDIBPtr& source, const CBorderParams& params);
    bool DrawBlurredEdge(const CBorderParams& params);
    // Replaces the mask by one n pixels larger on every side (black there).
    static bool PadMask(CDIBPtr& mask, int n);

    int GetBevelBlur(const CBorderParams& p) const;
    int GetShadowBlur(const CBorderParams& p) const;
    int GetEdgeBlur(const CBorderParams& p) const;
    std::uint32_t GetBevelColor() const { return m_bevelColor; }
    // The bevel's tint of a colour (hue and saturation in percent; a grey
    // gives -100 and 0) and its light's height for a shadow distance.
    static void BevelTint(std::uint32_t color, int* huePer, int* satPer);
    static int BevelElevation(double dropShadowDistance);

    CDropShadowCache m_shadowCache;
    CEdgeCache m_edgeCache;
    CBevelBlurredEdgeCache m_bevelCache;        // the blurred silhouette embossed by the bevel
    CBevelBlurredEdgeCache m_blurredEdgeCache;  // the bevel's placement mask

private:
    CDIBPtr GetBackgroundPicture(const CBorderParams& params);
    int ScaledRadius(int value, double factor) const;
    std::shared_ptr<CDIBFactory> m_factory;
    std::uint32_t m_bevelColor = 0;
    ScreenFontContext m_font;
};
