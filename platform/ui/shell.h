// Shell services: clipboard and drag and drop (text, file lists as
// text/uri-list, custom formats by registered id), the tray icon, the help
// launcher and the embedded web view with its script bridge.
#pragma once

#include <cstdint>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/window.h"

class wxDropTarget;
class wxTaskBarIcon;
class wxWebView;

namespace ui {

// ---- clipboard -------------------------------------------------------------------
// Custom formats share the registered-message id space, as on the system the
// code was written for; the same name gives the same id.
UINT RegisterClipboardFormat(const std::string& name);
std::string GetClipboardFormatName(UINT format);

// text/uri-list: file:// URIs, percent-encoded, CRLF-separated.
std::string MakeUriList(const std::vector<std::filesystem::path>& files);
// Local files of a uri list (comments and other schemes are skipped).
std::vector<std::filesystem::path> ParseUriList(const std::string& text);

// What goes onto the clipboard or into a drag, in several formats at once.
struct TransferData {
    std::optional<std::string> text{};
    std::vector<std::filesystem::path> files{};
    std::vector<std::pair<UINT, std::string>> custom{};  // format id, bytes
    std::vector<std::pair<std::string, std::string>> mime{};  // MIME type ("image/bmp"...), bytes
};
bool SetClipboard(const TransferData& data);
std::optional<std::string> GetClipboardText();
std::vector<std::filesystem::path> GetClipboardFiles();
std::optional<std::string> GetClipboardCustom(UINT format);
bool IsClipboardFormatAvailable(UINT format);  // custom formats only
// Data of any MIME type the clipboard offers ("image/bmp" is a BMP file).
bool IsClipboardMimeAvailable(const std::string& mime);
std::optional<std::string> GetClipboardMime(const std::string& mime);
// A picture on the clipboard in any image type the toolkit reads (PNG first),
// decoded: rows top-down of B, G, R, A bytes (straight alpha; 255 where the
// picture has none).
struct ClipboardPicture {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<std::uint8_t> bgra;
};
bool IsClipboardPictureAvailable();
std::optional<ClipboardPicture> GetClipboardPicture();
inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_UNICODETEXT = 13;
inline constexpr UINT CF_HDROP = 15;

// Drag and drop.
inline constexpr DWORD DROPEFFECT_NONE = 0;
inline constexpr DWORD DROPEFFECT_COPY = 1;
inline constexpr DWORD DROPEFFECT_MOVE = 2;
inline constexpr DWORD DROPEFFECT_LINK = 4;
// Starts a drag from the user-interface thread; answers the effect.
DWORD DoDragDrop(Window* source, const TransferData& data, DWORD allowed);

class DropTarget {
public:
    virtual ~DropTarget();
    // Accepts files, text and the custom formats given.
    bool Register(Window* w, const std::vector<UINT>& customFormats = {});
    virtual DWORD OnDragOver(POINT, DWORD suggested) { return suggested; }
    virtual DWORD OnDrop(const TransferData& data, POINT pt, DWORD effect) = 0;
    virtual void OnDragLeave() {}

    // Delivers `data` as a drop would, without a pointer drag: the data go
    // through the same toolkit data objects (the first format the source
    // offers that this target takes: files as text/uri-list, then text,
    // then custom formats), OnDragOver decides, OnDrop receives. Answers the
    // effect (DROPEFFECT_NONE when nothing matched or the target refused).
    DWORD Simulate(const TransferData& data, POINT pt, DWORD effect);

private:
    Window* m_window = nullptr;
    wxDropTarget* m_drop = nullptr;  // owned by the window
};

// ---- tray icon ------------------------------------------------------------------
// Mouse events on the icon are posted to the owner window as `callbackMsg`
// with wParam = the icon id and lParam = the mouse message (WM_LBUTTONUP,
// WM_LBUTTONDBLCLK, WM_RBUTTONUP, WM_CONTEXTMENU).
class TrayIcon {
public:
    TrayIcon();
    ~TrayIcon();
    bool Add(Window* owner, UINT id, UINT callbackMsg, UINT iconId, const std::string& tip);
    bool Modify(UINT iconId, const std::string& tip);
    void Delete();
    bool IsShown() const;

private:
    std::unique_ptr<wxTaskBarIcon> m_icon;
    HWND m_owner = nullptr;
    UINT m_id = 0, m_msg = 0;
};

// ---- help ----------------------------------------------------------------------
// Web help: the base URL (TOLVEX_HELP_URL overrides) joined with the topic
// and the language, opened in the default browser.
class HelpLauncher {
public:
    static std::string BaseUrl();
    static std::string TopicUrl(const std::string& topic, sys::LANGID lang);
    static bool ShowTopic(const std::string& topic);
    static bool ShowContext(UINT helpId);  // "context/<id>"
    // Replaces the browser (tests); null restores it.
    static void SetOpenerForTesting(std::function<bool(const std::string&)> opener);
};

// ---- web view -------------------------------------------------------------------
// A browser child window whose pages talk to the program through
// `window.tolvex.postMessage(json)` (to the handler) and RunScript (back).
class WebHost : public Window {
public:
    using ScriptHandler = std::function<void(const std::string& message)>;
    bool Create(Window* parent, UINT id, const RECT& rc);
    void Navigate(const std::string& url);
    void SetPage(const std::string& html, const std::string& baseUrl = "about:blank");
    bool RunScript(const std::string& js, std::string* result = nullptr);
    void SetScriptHandler(ScriptHandler h) { m_handler = std::move(h); }
    wxWebView* GetWebView() const { return m_view; }

private:
    wxWebView* m_view = nullptr;
    ScriptHandler m_handler;
};

}  // namespace ui
