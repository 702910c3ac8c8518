#include "common/pimage/draw/clipboard_image.h"

#include "common/pimage/bitmap/dib_clipboard.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "platform/ui/shell.h"

namespace {

constexpr const char* kBitmapMime = "image/bmp";

}  // namespace

int IsClipboardImageAvailable() {
    return ui::IsClipboardMimeAvailable(kBitmapMime) || ui::IsClipboardPictureAvailable() ? 1 : 0;
}

CDIBPtr GetClipboardImage(int keep32) {
    auto factory = GetDIBFactory();
    if (!factory) return {};
    if (ui::IsClipboardMimeAvailable(kBitmapMime)) {
        const auto bytes = ui::GetClipboardMime(kBitmapMime);
        if (!bytes) return {};
        return DIBFromClipboardBitmap(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), keep32);
    }
    const auto picture = ui::GetClipboardPicture();
    if (!picture) return {};
    return DIBFromClipboardPicture(picture->bgra.data(), picture->width, picture->height, picture->hasAlpha, keep32);
}
