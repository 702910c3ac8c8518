#include "platform/ui/tests/widget_render.h"

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cairo.h>
#include <dlfcn.h>

namespace uitest {

// The toolkit's own widget library is already loaded by the toolkit; its
// drawing entry points are looked up there.
wxImage RenderWidgets(wxWindow* w) {
    using SizeFn = int (*)(void*);
    using DrawFn = void (*)(void*, cairo_t*);
    auto widthOf = reinterpret_cast<SizeFn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    auto heightOf = reinterpret_cast<SizeFn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    auto draw = reinterpret_cast<DrawFn>(dlsym(RTLD_DEFAULT, "gtk_widget_draw"));
    if (!widthOf || !heightOf || !draw || !w) return wxImage();
    void* widget = w->GetHandle();
    const int width = widthOf(widget), height = heightOf(widget);
    if (width <= 0 || height <= 0) return wxImage();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    wxImage img(width, height, false);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = data + y * stride + 4 * x;  // B, G, R, unused
            img.SetRGB(x, y, p[2], p[1], p[0]);
        }
    }
    cairo_surface_destroy(surface);
    return img;
}

void SettleToolkit() {
    for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
}

wxImage ShowAndRender(wxWindow* w) {
    w->Show();
    w->Layout();
    for (int i = 0; i < 10; ++i) {
        SettleToolkit();
        wxMilliSleep(10);
    }
    return RenderWidgets(w);
}

void DisableToolkitAnimations() {
    using SettingsFn = void* (*)();
    using SetFn = void (*)(void*, const char*, ...);
    auto settings = reinterpret_cast<SettingsFn>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
    auto set = reinterpret_cast<SetFn>(dlsym(RTLD_DEFAULT, "g_object_set"));
    if (!settings || !set) return;
    if (void* s = settings()) set(s, "gtk-enable-animations", 0, static_cast<const char*>(nullptr));
}

}  // namespace uitest
