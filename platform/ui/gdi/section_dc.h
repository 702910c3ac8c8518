// A drawing context over a DIB section: ui::DC drawing calls land in the
// section's pixels. The section's image is loaded into an off-screen bitmap
// when the context is made and written back by Flush() and by the
// destructor. While the context lives the section counts as selected into a
// device context, so it cannot be deleted under it. 24- and 32-bpp sections
// only (32 bpp: drawing writes blue, green and red; alpha bytes are kept).
#pragma once

#include <memory>

#include "platform/ui/dc.h"
#include "platform/ui/gdi/gdi.h"

class wxBitmap;

namespace ui {

class SectionDC : public DC {
public:
    explicit SectionDC(gdi::HBITMAP section);
    ~SectionDC() override;

    // The memory DC the section is selected into (null when invalid).
    gdi::HDC GetHDC() const { return m_hdc; }
    // Writes what was drawn so far into the section; false when invalid.
    bool Flush();

private:
    gdi::HBITMAP m_section = nullptr;
    gdi::HDC m_hdc = nullptr;
    gdi::HGDIOBJ m_old = nullptr;
    gdi::SectionView m_view{};
    std::unique_ptr<wxBitmap> m_bmp;
    std::unique_ptr<wxDC> m_own;
};

}  // namespace ui
