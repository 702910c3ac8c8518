#include "platform/ui/gdi/section_dc.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace ui {

namespace {

// Memory row of image row y (from the top) in a section.
std::uint8_t* ImageRow(const gdi::SectionView& v, int y) {
    const int rows = v.height < 0 ? -v.height : v.height;
    const int memoryRow = v.height < 0 ? y : rows - 1 - y;
    return static_cast<std::uint8_t*>(v.bits) + static_cast<std::size_t>(memoryRow) * v.stride;
}

}  // namespace

SectionDC::SectionDC(gdi::HBITMAP section) {
    gdi::SectionView view{};
    if (!gdi::GetSectionView(section, &view) || (view.bitCount != 24 && view.bitCount != 32)) return;
    gdi::HDC hdc = gdi::CreateCompatibleDC(nullptr);
    gdi::HGDIOBJ old = hdc ? gdi::SelectObject(hdc, section) : nullptr;
    if (!old) {  // another context holds the section
        if (hdc) gdi::DeleteDC(hdc);
        return;
    }
    m_section = section;
    m_hdc = hdc;
    m_old = old;
    m_view = view;
    const int width = view.width;
    const int height = view.height < 0 ? -view.height : view.height;
    const int bytesPerPixel = view.bitCount / 8;
    wxImage img(width, height, false);
    unsigned char* rgb = img.GetData();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = ImageRow(view, y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * bytesPerPixel;
            unsigned char* q = rgb + (static_cast<std::size_t>(y) * width + x) * 3;
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    }
    m_bmp = std::make_unique<wxBitmap>(img, 24);
    auto* mdc = new wxMemoryDC(*m_bmp);
    m_own.reset(mdc);
    m_dc = mdc;
    m_dc->SetFont(MakeFont(DefaultGuiFont()));
    Apply();
}

SectionDC::~SectionDC() {
    Flush();
    m_dc = nullptr;
    m_own.reset();
    m_bmp.reset();
    if (m_hdc) {
        gdi::SelectObject(m_hdc, m_old);
        gdi::DeleteDC(m_hdc);
    }
}

bool SectionDC::Flush() {
    if (!m_own || !m_bmp) return false;
    auto* mdc = static_cast<wxMemoryDC*>(m_own.get());
    mdc->SelectObject(wxNullBitmap);
    const wxImage img = m_bmp->ConvertToImage();
    mdc->SelectObject(*m_bmp);
    const int width = m_view.width;
    const int height = m_view.height < 0 ? -m_view.height : m_view.height;
    if (!img.IsOk() || img.GetWidth() != width || img.GetHeight() != height) return false;
    const int bytesPerPixel = m_view.bitCount / 8;
    const unsigned char* rgb = img.GetData();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = ImageRow(m_view, y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = row + static_cast<std::size_t>(x) * bytesPerPixel;
            const unsigned char* q = rgb + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = q[2];
            p[1] = q[1];
            p[2] = q[0];
        }
    }
    return true;
}

}  // namespace ui
