#include "controls/dpi/alpha_bitmap_helper.h"

#include <wx/bmpbndl.h>
#include <wx/image.h>

#include <cmath>
#include <cstring>

#include "platform/ui/resources.h"

namespace {

// A 32-bit bottom-up section and its pixel memory.
gdi::HBITMAP NewSection(int width, int height, std::uint8_t** bits) {
    sys::BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(sys::BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = sys::BI_RGB;
    void* p = nullptr;
    gdi::HBITMAP h = gdi::CreateDIBSection(nullptr, &bi, gdi::DIB_RGB_COLORS, &p, nullptr, 0);
    *bits = static_cast<std::uint8_t*>(p);
    return h;
}

// Row y (top-down) of a section.
std::uint8_t* Row(const gdi::SectionView& v, int y) {
    const int row = v.height > 0 ? v.height - 1 - y : y;
    return static_cast<std::uint8_t*>(v.bits) + static_cast<std::ptrdiff_t>(row) * v.stride;
}

}  // namespace

gdi::HBITMAP CAlphaBitmapHelper::LoadIconAsBitmap(sys::UINT id, int width, int height, bool premultiply) {
    if (width <= 0 || height <= 0) return nullptr;
    const auto path = ui::res::FindIcon(id);
    if (!path) return nullptr;
    wxImage img;
    if (path->extension() == ".svg") {
        img = ui::res::LoadImage(id, width, height).GetBitmap(wxSize(width, height)).ConvertToImage();
    } else {
        img.LoadFile(wxString::FromUTF8(path->string()), wxBITMAP_TYPE_PNG);
    }
    if (!img.IsOk() || img.GetWidth() != width || img.GetHeight() != height) return nullptr;
    std::uint8_t* bits = nullptr;
    gdi::HBITMAP h = NewSection(width, height, &bits);
    if (!h) return nullptr;
    const unsigned char* rgb = img.GetData();
    const unsigned char* alpha = img.HasAlpha() ? img.GetAlpha() : nullptr;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = bits + static_cast<std::ptrdiff_t>(height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            const unsigned a = alpha ? alpha[i] : 255;
            unsigned r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
            if (premultiply) {
                r = r * a / 255;
                g = g * a / 255;
                b = b * a / 255;
            }
            out[4 * x] = static_cast<std::uint8_t>(b);
            out[4 * x + 1] = static_cast<std::uint8_t>(g);
            out[4 * x + 2] = static_cast<std::uint8_t>(r);
            out[4 * x + 3] = static_cast<std::uint8_t>(a);
        }
    }
    return h;
}

gdi::HBITMAP CAlphaBitmapHelper::MakePremultipliedCopy(gdi::HBITMAP source, int sx, int sy, int width, int height,
                                                       int mode) {
    gdi::DIBSECTION ds{};
    gdi::SectionView v{};
    if (gdi::GetObject(source, sizeof ds, &ds) < static_cast<int>(sizeof ds) || !gdi::GetSectionView(source, &v) ||
        v.bitCount != 32)
        return nullptr;
    const int srcW = v.width, srcH = std::abs(v.height);
    if (width == 0) width = srcW;
    if (height == 0) height = srcH;
    if (width <= 0 || height <= 0 || sx < 0 || sy < 0 || sx + width > srcW || sy + height > srcH) return nullptr;
    std::uint8_t* bits = nullptr;
    gdi::HBITMAP copy = NewSection(width, height, &bits);
    if (!copy) return nullptr;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = Row(v, sy + y) + 4 * sx;
        std::uint8_t* out = bits + static_cast<std::ptrdiff_t>(height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x) {
            unsigned b = in[4 * x], g = in[4 * x + 1], r = in[4 * x + 2];
            const unsigned a = in[4 * x + 3];
            switch (mode) {
                case kAlphaModeGrey: {
                    const double l = (0.587 * g + 0.299 * r + 0.114 * b) / 255.0;
                    b = g = r = static_cast<unsigned>(std::pow(l, 0.5) * 255);
                    break;
                }
                case kAlphaModeDarker:
                    b = static_cast<unsigned>(std::pow(b / 255.0, 1.4) * 255);
                    g = static_cast<unsigned>(std::pow(g / 255.0, 1.4) * 255);
                    r = static_cast<unsigned>(std::pow(r / 255.0, 1.4) * 255);
                    break;
                case kAlphaModeFaded:
                    b = b / 6 + 60;
                    g = g / 6 + 60;
                    r = r / 6 + 60;
                    break;
                default: break;
            }
            out[4 * x] = static_cast<std::uint8_t>(b * a / 255);
            out[4 * x + 1] = static_cast<std::uint8_t>(g * a / 255);
            out[4 * x + 2] = static_cast<std::uint8_t>(r * a / 255);
            out[4 * x + 3] = static_cast<std::uint8_t>(a);
        }
    }
    return copy;
}

int CAlphaBitmapHelper::DrawBitmapAlpha(ui::DC& dc, int sx, int sy, int width, int height, int dx, int dy,
                                        gdi::HBITMAP bitmap, int mode, bool premultiplied, sys::BYTE constAlpha) {
    gdi::DIBSECTION ds{};
    gdi::SectionView v{};
    if (gdi::GetObject(bitmap, sizeof ds, &ds) < static_cast<int>(sizeof ds) || !gdi::GetSectionView(bitmap, &v))
        return 0;
    if (width == 0) width = v.width;
    if (height == 0) height = std::abs(v.height);
    gdi::HBITMAP temp = nullptr;
    gdi::HBITMAP draw = bitmap;
    int fromX = sx, fromY = sy;
    if (!(mode == kAlphaModeNormal && premultiplied)) {
        temp = MakePremultipliedCopy(bitmap, sx, sy, width, height, mode);
        if (!temp) return 0;
        draw = temp;
        fromX = fromY = 0;
    }
    gdi::SectionView dv{};
    gdi::GetSectionView(draw, &dv);
    int ok = 0;
    if (dv.bitCount == 32 && fromX >= 0 && fromY >= 0 && fromX + width <= dv.width && fromY + height <= std::abs(dv.height)) {
        // The part, top-down, premultiplied.
        std::vector<std::uint8_t> part(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) std::memcpy(&part[static_cast<size_t>(y) * width * 4], Row(dv, fromY + y) + 4 * fromX, static_cast<size_t>(width) * 4);
        const wxBitmap bmp = ui::BitmapFromBgra(ui::BgraBuffer{part.data(), width, height, width * 4, true});
        ok = dc.AlphaBlend(dx, dy, width, height, bmp, 0, 0, width, height, constAlpha, true) ? 1 : 0;
    }
    if (temp) gdi::DeleteObject(temp);
    return ok;
}
