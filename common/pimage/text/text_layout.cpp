#include "common/pimage/text/text_layout.h"

#include <algorithm>
#include <cmath>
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
    Apply();
}

void CTextLayout::SetRuns(const std::vector<TextRun>& runs) {
    m_runs = runs;
    Apply();
}

void CTextLayout::SetParagraph(const TextParagraphProps& props) {
    m_paragraph = props;
    Apply();
}

namespace {

// Byte offsets of the UTF-8 text at every UTF-16 position (one more entry
// for the end).
std::vector<int> Utf16ToByteOffsets(const std::string& s) {
    std::vector<int> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(static_cast<int>(i));
        if (len == 4) out.push_back(static_cast<int>(i));  // surrogate pair: two units
        i += static_cast<std::size_t>(len);
    }
    out.push_back(static_cast<int>(s.size()));
    return out;
}

PangoStretch ToPangoStretch(int stretch) {
    return static_cast<PangoStretch>(std::clamp(stretch, 1, 9) - 1);
}

PangoStyle ToPangoStyle(int style) {
    return style == 2 ? PANGO_STYLE_ITALIC : style == 1 ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL;
}

// Sizes beyond these come only from damaged input; they are held to them so
// that the layout's integer units cannot overflow.
constexpr float kMaxFontSize = 20000.0f;
constexpr float kMaxLength = 1.0e6f;

int PangoUnits(float pixels, float limit) {
    return pixels > 0 ? static_cast<int>(std::min(pixels, limit) * PANGO_SCALE) : 0;
}

void Insert(PangoAttrList* list, PangoAttribute* a, int begin, int end) {
    a->start_index = static_cast<guint>(begin);
    a->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, a);
}

}  // namespace

void CTextLayout::SetFormat(const TextFormatProps& format) {
    m_format = format;
    Apply();
}

void CTextLayout::Apply() {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, m_format.family.c_str());
    pango_font_description_set_absolute_size(desc, PangoUnits(std::max(1.0f, m_format.size), kMaxFontSize));
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(std::clamp(m_format.weight, 100, 1000)));
    pango_font_description_set_style(desc, m_format.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(m_impl->layout, desc);
    pango_font_description_free(desc);
    PangoAttrList* attrs = pango_attr_list_new();
    if (m_runs.empty() && m_format.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (!m_runs.empty()) {
        const std::vector<int> offsets = Utf16ToByteOffsets(m_text);
        const auto units = static_cast<std::uint32_t>(offsets.size() - 1);
        for (const TextRun& r : m_runs) {
            if (r.start >= units || r.length == 0) continue;
            const std::uint32_t end = r.length > units - r.start ? units : r.start + r.length;
            const int b = offsets[r.start], e = offsets[end];
            if (!r.family.empty()) Insert(attrs, pango_attr_family_new(r.family.c_str()), b, e);
            if (!r.locale.empty())
                Insert(attrs, pango_attr_language_new(pango_language_from_string(r.locale.c_str())), b, e);
            if (r.size > 0) Insert(attrs, pango_attr_size_new_absolute(PangoUnits(r.size, kMaxFontSize)), b, e);
            // Fake bold and fake italic are drawn (a wider outline, a slant),
            // not asked of the font.
            Insert(attrs, pango_attr_weight_new(static_cast<PangoWeight>(std::clamp(r.weight, 100, 1000))), b, e);
            Insert(attrs, pango_attr_stretch_new(ToPangoStretch(r.stretch)), b, e);
            Insert(attrs, pango_attr_style_new(ToPangoStyle(r.style)), b, e);
            if (r.underline) Insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), b, e);
            if (r.strikethrough) Insert(attrs, pango_attr_strikethrough_new(TRUE), b, e);
            const auto& c = r.hasColor ? r.color : m_format.color;
            auto chan = [](float v) { return static_cast<guint16>(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f); };
            Insert(attrs, pango_attr_foreground_new(chan(c[0]), chan(c[1]), chan(c[2])), b, e);
            Insert(attrs, pango_attr_foreground_alpha_new(std::max<guint16>(1, chan(c[3]))), b, e);
        }
    }
    if (m_paragraph.lineSpacingMethod == 1 && m_paragraph.lineSpacing > 0)
        pango_attr_list_insert(attrs, pango_attr_line_height_new_absolute(PangoUnits(m_paragraph.lineSpacing, kMaxLength)));
    if (m_paragraph.tabStop > 0) {
        // Two stops set the interval; the layout repeats it for later tabs.
        const int stop = std::max(1, PangoUnits(m_paragraph.tabStop, kMaxLength));
        PangoTabArray* tabs = pango_tab_array_new(2, FALSE);
        pango_tab_array_set_tab(tabs, 0, PANGO_TAB_LEFT, stop);
        pango_tab_array_set_tab(tabs, 1, PANGO_TAB_LEFT, 2 * stop);
        pango_layout_set_tabs(m_impl->layout, tabs);
        pango_tab_array_free(tabs);
    } else {
        pango_layout_set_tabs(m_impl->layout, nullptr);
    }
    const bool rtl = m_paragraph.readingDirection == 1;
    PangoContext* context = pango_layout_get_context(m_impl->layout);
    const PangoDirection dir = rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
    if (pango_context_get_base_dir(context) != dir) {
        pango_context_set_base_dir(context, dir);
        pango_layout_context_changed(m_impl->layout);
    }
    switch (m_paragraph.textAlignment) {
    case 1: pango_layout_set_alignment(m_impl->layout, rtl ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT); break;
    case 2: pango_layout_set_alignment(m_impl->layout, PANGO_ALIGN_CENTER); break;
    default: pango_layout_set_alignment(m_impl->layout, rtl ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT); break;
    }
    pango_layout_set_justify(m_impl->layout, m_paragraph.textAlignment == 3);
    pango_layout_set_auto_dir(m_impl->layout, FALSE);
    if (m_paragraph.wordWrapping != 1 && m_paragraph.maxWidth > 0) {
        pango_layout_set_width(m_impl->layout, std::max(1, PangoUnits(m_paragraph.maxWidth, kMaxLength)));
        pango_layout_set_wrap(m_impl->layout, m_paragraph.wordWrapping == 4   ? PANGO_WRAP_CHAR
                                              : m_paragraph.wordWrapping == 2 ? PANGO_WRAP_WORD_CHAR
                                                                              : PANGO_WRAP_WORD);
    } else {
        pango_layout_set_width(m_impl->layout, -1);
    }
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

bool CTextLayout::HitTest(float x, float y, std::uint32_t& position, bool& trailing) const {
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kMaxLength || std::fabs(y) > kMaxLength) return false;
    const TextMetrics m = Measure();
    int index = 0, trail = 0;
    const gboolean inside = pango_layout_xy_to_index(m_impl->layout, static_cast<int>((x + m.left) * PANGO_SCALE),
                                                     static_cast<int>((y + m.top) * PANGO_SCALE), &index, &trail);
    if (!inside || m_text.empty()) return false;
    const std::vector<int> offsets = Utf16ToByteOffsets(m_text);
    const auto it = std::lower_bound(offsets.begin(), offsets.end(), index);
    position = static_cast<std::uint32_t>(it - offsets.begin());
    trailing = trail != 0;
    return true;
}

void CTextLayout::DrawOutlines(cairo_t* cr, double ox, double oy, bool outlinesAtFontSize) const {
    const std::vector<int> offsets = Utf16ToByteOffsets(m_text);
    // The run of character formatting covering a byte of the text.
    auto runAt = [&](int byte) -> const TextRun* {
        const auto it = std::upper_bound(offsets.begin(), offsets.end(), byte);
        const auto unit = static_cast<std::uint32_t>(std::max<std::ptrdiff_t>(0, (it - offsets.begin()) - 1));
        for (const TextRun& r : m_runs)
            if (unit >= r.start && unit - r.start < r.length) return &r;
        return nullptr;
    };
    const double skew = std::tan(-12.0 * 3.14159265358979323846 / 180.0);
    PangoLayoutIter* it = pango_layout_get_iter(m_impl->layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
        if (!run || !run->item || !run->item->analysis.font) continue;
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(it, nullptr, &logical);
        const double x = ox + double(logical.x) / PANGO_SCALE;
        const double y = oy + double(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
        const TextRun* r = m_runs.empty() ? nullptr : runAt(run->item->offset);
        const auto& colour = r && r->hasColor ? r->color : m_format.color;
        const bool bold = r && r->fakeBold, italic = r && r->fakeItalic;
        const bool underline = r ? r->underline : m_format.underline, strike = r && r->strikethrough;
        PangoFont* font = run->item->analysis.font;
        PangoFontDescription* desc = pango_font_describe_with_absolute_size(font);
        const double em = double(pango_font_description_get_size(desc)) / PANGO_SCALE;
        pango_font_description_free(desc);
        cairo_set_source_rgba(cr, colour[0], colour[1], colour[2], colour[3]);
        // Every glyph is filled and outlined: one pixel, with fake bold 0.035
        // of the em size when that is wider; fake italic slants 12 degrees
        // about the baseline origin.
        cairo_save(cr);
        cairo_translate(cr, x, y);
        if (italic) {
            cairo_matrix_t slant;
            cairo_matrix_init(&slant, 1, 0, skew, 1, 0, 0);
            cairo_transform(cr, &slant);
        }
        cairo_new_path(cr);
        if (outlinesAtFontSize) {
            // The outlines are taken at the font's own size and only then
            // carried through the placement, so that no font is ever scaled
            // past what the rasteriser can hold.
            cairo_matrix_t placement;
            cairo_get_matrix(cr, &placement);
            cairo_identity_matrix(cr);
            cairo_move_to(cr, 0, 0);
            pango_cairo_glyph_string_path(cr, font, run->glyphs);
            cairo_path_t* path = cairo_copy_path(cr);
            cairo_new_path(cr);
            cairo_set_matrix(cr, &placement);
            if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path);
            cairo_path_destroy(path);
        } else {
            cairo_move_to(cr, 0, 0);
            pango_cairo_glyph_string_path(cr, font, run->glyphs);
        }
        cairo_fill_preserve(cr);
        // The outline is measured in output pixels, so that text drawn at a
        // zoom is as sharp as text of the zoomed size.
        cairo_matrix_t ctm;
        cairo_get_matrix(cr, &ctm);
        const double device = em * std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
        cairo_identity_matrix(cr);
        cairo_set_line_width(cr, bold && device * 0.035 > 1.0 ? device * 0.035 : 1.0);
        cairo_stroke(cr);
        cairo_restore(cr);
        if (underline || strike) {
            PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
            const double w = double(logical.width) / PANGO_SCALE;
            if (underline) {
                const double pos = double(pango_font_metrics_get_underline_position(metrics)) / PANGO_SCALE;
                const double thick = double(pango_font_metrics_get_underline_thickness(metrics)) / PANGO_SCALE;
                cairo_rectangle(cr, x, y - pos, w, thick * (bold ? 1.15 : 1.0));
                cairo_fill(cr);
            }
            if (strike) {
                const double pos = double(pango_font_metrics_get_strikethrough_position(metrics)) / PANGO_SCALE;
                const double thick = double(pango_font_metrics_get_strikethrough_thickness(metrics)) / PANGO_SCALE;
                cairo_rectangle(cr, x, y - pos, w, thick);
                cairo_fill(cr);
            }
            pango_font_metrics_unref(metrics);
        }
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
}

CDIBPtr CTextLayout::Render(float dx, float dy, float scale, const RECT& rect) const {
    return Render(std::array<float, 6>{1, 0, 0, 1, dx, dy}, scale, rect);
}

CDIBPtr CTextLayout::Render(const std::array<float, 6>& t, float scale, const RECT& rect) const {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    auto factory = GetDIBFactory();
    if (!factory || w <= 0 || h <= 0 || !(scale > 0.0f) || !std::isfinite(scale)) return {};
    CDIBPtr out = factory->GetDIB(w, h, 32);
    if (!out) return {};
    for (int r = 0; r < h; ++r) std::memset(out->GetScanLine(r), 0, static_cast<std::size_t>(out->GetStride()));
    if (m_text.empty()) return out;
    // A placement that flattens the text, or that damaged input made
    // infinite, draws nothing.
    const double det = static_cast<double>(t[0]) * t[3] - static_cast<double>(t[1]) * t[2];
    if (!std::all_of(t.begin(), t.end(), [](float v) { return std::isfinite(v); }) || !std::isfinite(det * scale) ||
        det == 0.0)
        return out;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    const float k = scale;
    const TextMetrics m = Measure();
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, k * t[0], k * t[1], k * t[2], k * t[3], k * t[4] - rect.left, k * t[5] - rect.top);
    // Beyond this many device pixels to the em the rasteriser refuses the
    // font (and keeps refusing that face afterwards), so such placements
    // lay out and take outlines at the font's own size.
    constexpr double kMaxDevicePixelsPerEm = 16384.0;
    float largest = std::clamp(m_format.size, 1.0f, kMaxFontSize);
    for (const TextRun& r : m_runs)
        if (r.size > 0) largest = std::max(largest, std::min(r.size, kMaxFontSize));
    const bool outlinesAtFontSize = double(k) * std::sqrt(std::abs(det)) * largest > kMaxDevicePixelsPerEm;
    if (!outlinesAtFontSize) cairo_set_matrix(cr, &matrix);
    pango_cairo_update_layout(cr, m_impl->layout);
    cairo_set_matrix(cr, &matrix);
    DrawOutlines(cr, -m.width / 2 - m.left, -m.height / 2 - m.top, outlinesAtFontSize);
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
