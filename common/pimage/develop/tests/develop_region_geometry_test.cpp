// The detail-region render's geometry: a region of the developed picture,
// corrected from the part of the source that feeds it, against the same part
// of the whole-image geometry.
#include <gtest/gtest.h>

#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/develop/develop_processor.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/framework/crop.h"

namespace {

// Exposes the whole-image geometry stage.
class WholeGeometry : public CDevelopProcessor {
public:
    CDIBPtr Whole(const CDIBPtr& image, CDevelopParams& s) {
        return ApplyGeometry(image, s, false, false, false, false, 0, false);
    }
};

// A smooth 32-bit picture: red along x, green along y, so that a misplaced
// pixel shows while interpolation differences stay small.
CDIBPtr Smooth(int w, int h) {
    CDIBPtr img = GetDIBFactory()->GetDIB(w, h, 32);
    for (int y = 0; y < h; ++y) {
        auto* row = img->GetScanLine(h - 1 - y);  // y from the top
        for (int x = 0; x < w; ++x) {
            row[4 * x + 0] = static_cast<std::uint8_t>((x + y) % 256);
            row[4 * x + 1] = static_cast<std::uint8_t>(y * 2 % 256);
            row[4 * x + 2] = static_cast<std::uint8_t>(x * 2 % 256);
            row[4 * x + 3] = 255;
        }
    }
    return img;
}

// Sample c of pixel (x, y), y from the top.
int At(const CDIBPtr& img, int x, int y, int c) {
    const int n = img->GetBitCount() / 8;
    return img->GetScanLine(img->GetHeight() - 1 - y)[n * x + c];
}

class RegionGeometryTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

// A region of interest of the view renders the same pixels as the whole
// geometry gives there (away from the region's border, where interpolation
// may read past the source cut-out).
TEST_F(RegionGeometryTest, RegionMatchesTheWholeRender) {
    struct Case {
        const char* what;
        double straighten;
        int perspective;
        int quarter;
        bool crop;
    } cases[] = {
        {"crop", 0, 0, 0, true},
        {"straighten", 7, 0, 0, false},
        {"straighten and crop", -5, 0, 0, true},
        {"perspective and crop", 0, 20, 0, true},
        {"quarter turn and crop", 0, 0, 1, true},
    };
    const CDIBPtr source = Smooth(120, 90);
    for (const auto& k : cases) {
        CDevelopParams s(0);
        s.Rotation.Active = 1;
        s.Rotation.StraightenAngle = k.straighten;
        s.Rotation.Rotate90 = k.quarter;
        if (k.perspective) {
            s.Perspective.Active = 1;
            s.Perspective.Vertical = k.perspective;
        }
        if (k.crop) {
            s.Crop.Active = 1;
            s.Crop.Left = 0.1;
            s.Crop.Top = 0.15;
            s.Crop.Right = 0.85;
            s.Crop.Bottom = 0.9;
        }
        WholeGeometry whole;
        CDevelopRenderSettings r;
        r.Mode = kDevelopRenderDetailRegion;
        whole.SetRenderSettings(r);
        CDevelopParams copy(s);
        const CDIBPtr all = whole.Whole(source, copy);
        ASSERT_FALSE(all.IsEmpty()) << k.what;
        const sys::SIZE out = GetGeometryOutputSize({120, 90}, 0, s, r);
        ASSERT_EQ(all->GetWidth(), out.cx) << k.what;
        ASSERT_EQ(all->GetHeight(), out.cy) << k.what;

        // The view shows the output at its own size; the region of interest
        // is the top-left quarter.
        CDevelopProcessor p;
        r.FullImage = source;
        r.PreviewImage = GetDIBFactory()->GetDIB(out.cx, out.cy, 32);
        r.Region = {0, 0, out.cx / 2, out.cy / 2};
        p.SetRenderSettings(r);
        const CDIBPtr part = p.RenderGeometryRegion(s);
        ASSERT_FALSE(part.IsEmpty()) << k.what;
        ASSERT_EQ(part->GetWidth(), out.cx / 2) << k.what;
        ASSERT_EQ(part->GetHeight(), out.cy / 2) << k.what;
        int worst = 0;
        for (int y = 2; y < part->GetHeight() - 2; ++y)
            for (int x = 2; x < part->GetWidth() - 2; ++x)
                for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(At(part, x, y, c) - At(all, x, y, c)));
        EXPECT_LE(worst, 4) << k.what;
    }
}

// Without geometry the view's whole target gets the whole source resampled;
// a view covering the target comes back at exactly the target size.
TEST_F(RegionGeometryTest, WholeViewIsTheTargetSize) {
    CDevelopProcessor p;
    CDevelopRenderSettings r;
    r.Mode = kDevelopRenderDetailRegion;
    r.FullImage = Smooth(80, 60);
    r.PreviewImage = GetDIBFactory()->GetDIB(40, 30, 32);
    p.SetRenderSettings(r);
    CDevelopParams s(0);
    const CDIBPtr half = p.RenderGeometryRegion(s);
    ASSERT_FALSE(half.IsEmpty());
    EXPECT_EQ(half->GetWidth(), 40);
    EXPECT_EQ(half->GetHeight(), 30);
    EXPECT_NEAR(At(half, 20, 15, 2), At(r.FullImage, 40, 30, 2), 3);

    s.Crop.Active = 1;
    s.Crop.Right = 0.5;
    const CDIBPtr cropped = p.RenderGeometryRegion(s);
    ASSERT_FALSE(cropped.IsEmpty());
    EXPECT_EQ(cropped->GetWidth(), 40);
    EXPECT_EQ(cropped->GetHeight(), 30);

    // No target or no source: nothing to render.
    r.PreviewImage.Release();
    p.SetRenderSettings(r);
    EXPECT_TRUE(p.RenderGeometryRegion(s).IsEmpty());
}

// The stored mirror of a raw picture turns a band of rows upside down within
// the whole picture.
TEST_F(RegionGeometryTest, MirrorMovesTheRegionRows) {
    CDevelopProcessor p;
    CDevelopRenderSettings r;
    r.IsRaw = 1;
    r.RawInfo.OrientationMirror = 1;
    p.SetRenderSettings(r);
    CDevelopParams s(0);
    const CDIBPtr band = Smooth(50, 10);
    sys::SIZE full{50, 100};
    sys::RECT rect{0, 0, 50, 10};
    const sys::RECT wanted{0, 90, 50, 100};
    const CDIBPtr out = p.ApplyGeometryToRegion(band, s, full, rect, wanted, false, true);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(rect.top, 90);
    EXPECT_EQ(rect.bottom, 100);
    EXPECT_EQ(At(out, 3, 0, 1), At(band, 3, 9, 1));  // the band's last row comes first
    EXPECT_TRUE(p.ApplyGeometryToRegion(CDIBPtr(), s, full, rect, wanted, false, true).IsEmpty());
}

}  // namespace
