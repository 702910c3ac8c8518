#include "common/pimage/draw/resource_image.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "platform/ui/dc.h"
#include "platform/ui/resources.h"

CDIBPtr LoadDIBFromResource(const void*, unsigned id, const std::string& type) {
    const auto bytes = ui::res::LoadCustom(type, id);
    auto factory = GetDIBFactory();
    if (!bytes || bytes->empty() || !factory) return {};
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    wxMemoryInputStream in(bytes->data(), bytes->size());
    wxImage img;
    if (!img.LoadFile(in, wxBITMAP_TYPE_ANY) || !img.IsOk()) return {};
    const int w = img.GetWidth(), h = img.GetHeight();
    CDIBPtr dib = factory->GetDIB(w, h, 32);
    if (dib.IsEmpty()) return {};
    // The bitmap's rows run bottom-up: hand the last one with a negative stride.
    const ui::BgraBuffer rows{dib->GetScanLine(h - 1), w, h, -static_cast<std::ptrdiff_t>(dib->GetStride()), false};
    if (!ui::ImageToBgra(img, rows)) return {};
    return img.HasAlpha() ? dib : Convert32To24(dib);
}
