#include "plugins/ui/wallpaper.h"

#include <wx/utils.h>

#include <filesystem>
#include <memory>

#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/imaging/resize.h"
#include "platform/system/fs.h"
#include "platform/system/knownfolders.h"
#include "platform/system/text.h"
#include "platform/ui/desktop_background.h"
#include "platform/ui/dialog.h"
#include "platform/ui/display.h"
#include "platform/ui/dpi.h"
#include "plugins/image.h"
#include "plugins/image_file_writer.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_strings.h"
#include "plugins/plugin_text.h"
#include "plugins/ui/progress_window.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDesktopKey = "Control Panel\\desktop";
constexpr int kResampleMethod = 5;

std::string ReadString(const PlugInRegKey& key, const std::string& name, std::size_t limit) {
    std::string text = key.GetString(name);
    if (text.size() > limit) text.resize(limit);
    return text;
}

// The desktop's placements as the registry's tile and style values.
struct Placement {
    const char* tile;
    const char* style;
    const char* desktop;
};
constexpr Placement kPlacements[] = {{"1", "0", "wallpaper"}, {"0", "0", "centered"}, {"0", "2", "stretched"},
                                     {"0", "6", "scaled"},    {"0", "10", "zoom"},    {"0", "22", "spanned"}};

std::string DesktopPlacement(const std::string& tile, const std::string& style) {
    if (tile == "1") return "wallpaper";
    for (const Placement& p : kPlacements)
        if (style == p.style && std::string(p.tile) == "0") return p.desktop;
    return "centered";
}

Placement RegistryPlacement(const std::string& desktop) {
    for (const Placement& p : kPlacements)
        if (desktop == p.desktop) return p;
    return kPlacements[1];
}

sys::SIZE ScreenSize() {
    int w = ui::GetSystemMetrics(ui::SM_CXSCREEN), h = ui::GetSystemMetrics(ui::SM_CYSCREEN);
    if (w == 0) {
        w = ui::GetSystemMetrics(ui::SM_CXFULLSCREEN);
        h = ui::GetSystemMetrics(ui::SM_CYFULLSCREEN);
    }
    return {w, h};
}

class Wallpaper {
public:
    Wallpaper(wxWindow* parent) : m_parent(parent) {}

    int Fail(const std::string& text) {
        const bool cancelled = m_progress && m_progress->IsCancelled();
        if (m_progress) m_progress->Close();
        if (!cancelled) ui::MessageBox(nullptr, text, PlugInString(3701), ui::MB_OK | ui::MB_ICONERROR);
        return 0;
    }

    void OpenProgress() { m_progress = std::make_unique<SaveProgressWindow>(m_parent, PlugInString(3701), 500); }
    void Text(const std::string& text) {
        if (m_progress) m_progress->SetText(text);
    }
    SaveProgressWindow* Progress() const { return m_progress.get(); }

private:
    wxWindow* m_parent;
    std::unique_ptr<SaveProgressWindow> m_progress;
};

int ProgressCallback(void* data, unsigned done, unsigned total) { return SaveProgressWindow::Callback(data, done, total); }

}  // namespace

std::string WallpaperFilePath() {
    fs::path folder;
    if (sys::SHGetFolderPath(nullptr, sys::CSIDL_APPDATA, nullptr, 0, &folder) != 0) return {};
    std::string name = PlugInString(3700);
    if (name.empty()) name = "QEL Wallpaper.bmp";
    return (folder / "QEL Systems" / "Tolvex" / name).string();
}

int SetDesktopWallpaper(void*, wxWindow* parent, void*, const std::string* imagePath,
                        const std::u16string* developSettings, std::uint32_t flags, double gamma, const sys::RECT* crop) {
    wxBusyCursor wait;
    Wallpaper job(parent);
    const std::string failure = PlugInString(3706);
    const std::string file = WallpaperFilePath();
    if (file.empty()) return job.Fail(failure);
    // A desktop without background settings has no wallpaper to set: say so
    // before any work, and leave everything as it is.
    if (!ui::HasDesktopBackgroundSettings()) return job.Fail(PlugInString(3707));
    std::error_code ec;
    fs::create_directories(fs::path(file).parent_path(), ec);
    job.OpenProgress();

    const bool hasCrop = crop && crop->right > crop->left && crop->bottom > crop->top;
    if (imagePath) {
        Image image(*imagePath, 0);
        job.Text(PlugInString(3702) + std::string(sys::PathFindFileName(*imagePath)));
        const bool quarter = (flags & (kWallpaperTurnLeft | kWallpaperTurnRight)) != 0 && !(flags & kWallpaperTurn180);
        const sys::SIZE screen = ScreenSize();
        int boxWidth = quarter ? screen.cy : screen.cx, boxHeight = quarter ? screen.cx : screen.cy;
        if (developSettings)
            image.SetDevelopSettingsString(developSettings, static_cast<std::int32_t>(developSettings->size()));
        if (hasCrop) {
            // The box that gives the cropped part the screen's size.
            int imageWidth = image.GetOriginalWidth(0), imageHeight = image.GetOriginalHeight(0);
            if (quarter) std::swap(imageWidth, imageHeight);
            const int cropWidth = crop->right - crop->left + 1, cropHeight = crop->bottom - crop->top + 1;
            if (imageWidth > 0 && imageHeight > 0) {
                boxWidth = sys::MulDiv(boxWidth, imageWidth, cropWidth);
                boxHeight = sys::MulDiv(boxWidth, imageHeight, cropHeight);
            }
        }
        DecodeOptions decode;
        decode.targetWidth = boxWidth;
        decode.targetHeight = boxHeight;
        decode.bitsPerPixel = ui::GetDisplayBitDepth();
        decode.paletteMode = decode.bitsPerPixel == 8 ? 3 : 1;
        decode.gamma = gamma;
        decode.rasterizeVector = 1;
        decode.supersampleVector = 1;
        decode.kind = 1;
        decode.kind2 = 1;
        decode.progress = ProgressCallback;
        decode.progressData = job.Progress();
        if (image.Decode(decode) != 1) return job.Fail(plugtext::ToNarrow(std::u16string_view(image.GetErrorText())));
        if (flags & kWallpaperTurn180) image.Rotate(180);
        else if (flags & kWallpaperTurnLeft) image.Rotate(-90);
        else if (flags & kWallpaperTurnRight) image.Rotate(90);
        CDIBPtr dib = image.GetPageDIB();
        const int fullWidth = image.GetOriginalWidth(), fullHeight = image.GetOriginalHeight();
        image.FreePageBitmaps(-1);
        if (dib.IsEmpty()) return job.Fail(failure);
        if (hasCrop && fullWidth > 0 && fullHeight > 0) {
            const sys::RECT scaled{sys::MulDiv(crop->left, dib->GetWidth(), fullWidth),
                                   sys::MulDiv(crop->top, dib->GetHeight(), fullHeight),
                                   sys::MulDiv(crop->right, dib->GetWidth(), fullWidth),
                                   sys::MulDiv(crop->bottom, dib->GetHeight(), fullHeight)};
            CCrop cropper;
            CCropParams params(scaled);
            const CDIBPtr cropped = cropper.Apply(dib, params);
            if (!cropped.IsEmpty()) dib = cropped;
        }
        if (flags & (kWallpaperFit | kWallpaperStretch)) {
            job.Text(PlugInString(3703));
            sys::SIZE target = screen;
            if (flags & kWallpaperFit) {
                target = {dib->GetWidth(), dib->GetHeight()};
                if (dib->GetWidth() != screen.cx && dib->GetHeight() != screen.cy) {
                    const float s = std::min(static_cast<float>(screen.cx) / static_cast<float>(dib->GetWidth()),
                                             static_cast<float>(screen.cy) / static_cast<float>(dib->GetHeight()));
                    target = {static_cast<int>(static_cast<float>(dib->GetWidth()) * s + 0.5f),
                              static_cast<int>(static_cast<float>(dib->GetHeight()) * s + 0.5f)};
                }
            }
            if (target.cx != dib->GetWidth() || target.cy != dib->GetHeight()) {
                const CDIBPtr resized = ResampleDIB(dib, target, kResampleMethod);
                if (!resized.IsEmpty()) dib = resized;
            }
        }
        // Written beside the wallpaper file, then put in its place in one step.
        const std::string temp = file + ".tmp";
        fs::remove(temp, ec);
        job.Text(PlugInString(3704));
        if (EncodeDIBToFile(dib, apl::FourCC("BMP"), nullptr, temp, ProgressCallback, job.Progress()) != 0) {
            fs::remove(temp, ec);
            return job.Fail(failure);
        }
        fs::rename(temp, file, ec);
        if (ec) {
            fs::remove(temp, ec);
            return job.Fail(failure);
        }
    }

    job.Text(PlugInString(3705));
    PlugInRegKey desktop(kDesktopKey, true);
    std::string wallpaper = file, tile = (flags & kWallpaperTile) ? "1" : "0", style = "0";
    if (imagePath) {
        // The desktop's own choice is kept once, as it was before ours.
        ui::DesktopBackground current;
        if (ui::ReadDesktopBackground(&current) && !sys::EqualsNoCase(current.path, file)) {
            const Placement was = RegistryPlacement(current.placement);
            desktop.SetString("PrevWallpaper", current.path.substr(0, 261));
            desktop.SetString("PrevTileWallpaper", was.tile);
            desktop.SetString("PrevWallpaperStyle", was.style);
        }
    } else {
        wallpaper = ReadString(desktop, "PrevWallpaper", 261);
        tile = ReadString(desktop, "PrevTileWallpaper", 10);
        style = ReadString(desktop, "PrevWallpaperStyle", 10);
    }
    desktop.SetString("Wallpaper", wallpaper);
    desktop.SetString("TileWallpaper", tile);
    desktop.SetString("WallpaperStyle", style);
    if (!ui::ApplyDesktopBackground({wallpaper, DesktopPlacement(tile, style)})) return job.Fail(failure);
    if (SaveProgressWindow* p = job.Progress()) {
        p->SetRange(1);
        p->SetPos(1);
        p->Close();
    }
    wxMilliSleep(100);
    return 1;
}
