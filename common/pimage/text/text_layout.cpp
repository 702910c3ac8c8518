#include "common/pimage/text/text_layout.h"

#include <algorithm>
#include <cstring>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "common/pimage/bitmap/dib_factory.h"

struct CTextLayout::Impl {
    cairo_surface_t* surface = nullptr;  // a 1x1 surface for measuring
    cairo_t* cr = nullptr;
    PangoLayout* layout = nullptr;
    ~Impl() {
        if (layout) g_object_unref(layout);
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
};

CTextLayout::CTextLayout() : m_impl(std::make_unique<Impl>()) {
    m_impl->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    m_impl->cr = cairo_create(m_impl->surface);
    m_impl->layout = pango_cairo_create_layout(m_impl->cr);
    Apply();
}

CTextLayout::~CTextLayout() = default;

void CTextLayout::SetText(const std::string& utf8) {
    m_text = utf8;
    pango_layout_set_text(m_impl->layout, m_text.c_str(), static_cast<int>(m_text.size()));
}

void CTextLayout::SetFormat(const TextFormatProps& format) {
    m_format = format;
    Apply();
}

void CTextLayout::Apply() {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, m_format.family.c_str());
    pango_font_description_set_absolute_size(desc, std::max(1.0f, m_format.size) * PANGO_SCALE);
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(std::clamp(m_format.weight, 100, 1000)));
    pango_font_description_set_style(desc, m_format.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(m_impl->layout, desc);
    pango_font_description_free(desc);
    PangoAttrList* attrs = pango_attr_list_new();
    if (m_format.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(m_impl->layout, attrs);
    pango_attr_list_unref(attrs);
}

std::string CTextLayout::GetResolvedFamily() const {
    PangoContext* ctx = pango_layout_get_context(m_impl->layout);
    const PangoFontDescription* want = pango_layout_get_font_description(m_impl->layout);
    PangoFont* font = pango_context_load_font(ctx, want);
    if (!font) return {};
    PangoFontDescription* got = pango_font_describe(font);
    std::string family = pango_font_description_get_family(got) ? pango_font_description_get_family(got) : "";
    pango_font_description_free(got);
    g_object_unref(font);
    return family;
}

TextMetrics CTextLayout::Measure() const {
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(m_impl->layout, &ink, &logical);
    return TextMetrics{static_cast<float>(logical.x), static_cast<float>(logical.y),
                       static_cast<float>(logical.width), static_cast<float>(logical.height)};
}

CDIBPtr CTextLayout::Render(float dx, float dy, float scale, const RECT& rect) const {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    auto factory = GetDIBFactory();
    if (!factory || w <= 0 || h <= 0) return {};
    CDIBPtr out = factory->GetDIB(w, h, 32);
    if (!out) return {};
    for (int r = 0; r < h; ++r) std::memset(out->GetScanLine(r), 0, static_cast<std::size_t>(out->GetStride()));
    if (m_text.empty()) return out;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    const float k = std::min(scale, 1.0f);
    const TextMetrics m = Measure();
    cairo_translate(cr, k * dx - rect.left, k * dy - rect.top);
    cairo_scale(cr, k, k);
    cairo_move_to(cr, -m.width / 2 - m.left, -m.height / 2 - m.top);
    const auto& c = m_format.color;
    cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
    pango_cairo_update_layout(cr, m_impl->layout);
    pango_cairo_show_layout(cr, m_impl->layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    // Cairo's premultiplied top-down BGRA into straight alpha, bottom-up.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = data + static_cast<std::size_t>(y) * stride;
        std::uint8_t* o = out->GetScanLine(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const int a = in[x * 4 + 3];
            o[x * 4 + 3] = static_cast<std::uint8_t>(a);
            for (int i = 0; i < 3; ++i)
                o[x * 4 + i] = a ? static_cast<std::uint8_t>(std::min(255, (in[x * 4 + i] * 255 + a / 2) / a)) : 0;
        }
    }
    cairo_surface_destroy(surface);
    return out;
}
