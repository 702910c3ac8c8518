#include "platform/ui/shell.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/taskbar.h>
#include <wx/utils.h>
#include <wx/webview.h>
#include <wx/bmpbndl.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/ui/dc.h"
#include "platform/ui/resources.h"

namespace ui {
namespace fs = std::filesystem;
namespace {

std::mutex& FormatMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::map<UINT, std::string>& FormatNames() {
    static auto* m = new std::map<UINT, std::string>;
    return *m;
}

wxDataFormat CustomFormat(UINT format) {
    const std::string name = GetClipboardFormatName(format);
    return wxDataFormat(wxString::FromUTF8("application/x-tolvex-" + (name.empty() ? std::to_string(format) : name)));
}

bool Unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
}

wxDataObjectComposite* MakeDataObject(const TransferData& data) {
    auto* all = new wxDataObjectComposite;
    if (!data.files.empty()) {
        auto* files = new wxFileDataObject;
        for (const auto& f : data.files) files->AddFile(wxString::FromUTF8(f.string()));
        all->Add(files, true);
    }
    if (data.text) all->Add(new wxTextDataObject(wxString::FromUTF8(*data.text)), data.files.empty());
    for (const auto& [fmt, bytes] : data.custom) {
        auto* c = new wxCustomDataObject(CustomFormat(fmt));
        c->SetData(bytes.size(), bytes.data());
        all->Add(c);
    }
    for (const auto& [type, bytes] : data.mime) {
        auto* c = new wxCustomDataObject(wxDataFormat(wxString::FromUTF8(type)));
        c->SetData(bytes.size(), bytes.data());
        all->Add(c);
    }
    return all;
}

}  // namespace

UINT RegisterClipboardFormat(const std::string& name) {
    const UINT id = RegisterWindowMessage(name);
    if (id) {
        std::lock_guard lk(FormatMutex());
        FormatNames().emplace(id, name);
    }
    return id;
}

std::string GetClipboardFormatName(UINT format) {
    std::lock_guard lk(FormatMutex());
    auto it = FormatNames().find(format);
    return it == FormatNames().end() ? std::string() : it->second;
}

std::string MakeUriList(const std::vector<fs::path>& files) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const auto& f : files) {
        std::string p = fs::absolute(f).lexically_normal().string();
        out += "file://";
        for (unsigned char c : p) {
            if (Unreserved(c)) {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        out += "\r\n";
    }
    return out;
}

std::vector<fs::path> ParseUriList(const std::string& text) {
    std::vector<fs::path> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::string rest;
        if (line.rfind("file://", 0) == 0) {
            rest = line.substr(7);
            // An authority other than empty or localhost is another machine.
            if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
            else if (rest.empty() || rest[0] != '/') continue;
        } else {
            continue;
        }
        std::string decoded;
        bool bad = false;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '%') {
                if (i + 2 >= rest.size() || !std::isxdigit(static_cast<unsigned char>(rest[i + 1])) ||
                    !std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
                    bad = true;
                    break;
                }
                decoded += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                decoded += rest[i];
            }
        }
        if (!bad && decoded.find('\0') == std::string::npos) out.emplace_back(decoded);
    }
    return out;
}

bool SetClipboard(const TransferData& data) {
    wxClipboardLocker lock;
    if (!lock) return false;
    return wxTheClipboard->SetData(MakeDataObject(data));
}

std::optional<std::string> GetClipboardText() {
    wxClipboardLocker lock;
    if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return std::nullopt;
    wxTextDataObject t;
    if (!wxTheClipboard->GetData(t)) return std::nullopt;
    return t.GetText().utf8_string();
}

std::vector<fs::path> GetClipboardFiles() {
    std::vector<fs::path> out;
    wxClipboardLocker lock;
    if (!lock || !wxTheClipboard->IsSupported(wxDF_FILENAME)) return out;
    wxFileDataObject f;
    if (!wxTheClipboard->GetData(f)) return out;
    for (const auto& name : f.GetFilenames()) out.emplace_back(name.utf8_string());
    return out;
}

std::optional<std::string> GetClipboardCustom(UINT format) {
    wxClipboardLocker lock;
    const wxDataFormat df = CustomFormat(format);
    if (!lock || !wxTheClipboard->IsSupported(df)) return std::nullopt;
    wxCustomDataObject c(df);
    if (!wxTheClipboard->GetData(c)) return std::nullopt;
    return std::string(static_cast<const char*>(c.GetData()), c.GetSize());
}

bool IsClipboardFormatAvailable(UINT format) {
    wxClipboardLocker lock;
    return !!lock && wxTheClipboard->IsSupported(CustomFormat(format));
}

bool IsClipboardMimeAvailable(const std::string& mime) {
    wxClipboardLocker lock;
    return !!lock && wxTheClipboard->IsSupported(wxDataFormat(wxString::FromUTF8(mime)));
}

std::optional<std::string> GetClipboardMime(const std::string& mime) {
    wxClipboardLocker lock;
    const wxDataFormat df(wxString::FromUTF8(mime));
    if (!lock || !wxTheClipboard->IsSupported(df)) return std::nullopt;
    wxCustomDataObject c(df);
    if (!wxTheClipboard->GetData(c)) return std::nullopt;
    return std::string(static_cast<const char*>(c.GetData()), c.GetSize());
}

bool IsClipboardPictureAvailable() {
    wxClipboardLocker lock;
    return !!lock && wxTheClipboard->IsSupported(wxDF_BITMAP);
}

std::optional<ClipboardPicture> GetClipboardPicture() {
    wxClipboardLocker lock;
    if (!lock || !wxTheClipboard->IsSupported(wxDF_BITMAP)) return std::nullopt;
    wxBitmapDataObject data;
    if (!wxTheClipboard->GetData(data) || !data.GetBitmap().IsOk()) return std::nullopt;
    const wxImage img = data.GetBitmap().ConvertToImage();
    if (!img.IsOk()) return std::nullopt;
    ClipboardPicture p;
    p.width = img.GetWidth();
    p.height = img.GetHeight();
    p.hasAlpha = img.HasAlpha();
    p.bgra.resize(static_cast<size_t>(p.width) * p.height * 4);
    if (!ImageToBgra(img, BgraBuffer{p.bgra.data(), p.width, p.height, static_cast<std::ptrdiff_t>(p.width) * 4, false}))
        return std::nullopt;
    return p;
}

DWORD DoDragDrop(Window* source, const TransferData& data, DWORD allowed) {
    if (!source || !source->GetWx()) return DROPEFFECT_NONE;
    wxDropSource drag(source->GetWx());
    std::unique_ptr<wxDataObjectComposite> obj(MakeDataObject(data));
    drag.SetData(*obj);
    int flags = wxDrag_CopyOnly;
    if (allowed & DROPEFFECT_MOVE) flags = wxDrag_AllowMove;
    switch (drag.DoDragDrop(flags)) {
        case wxDragCopy: return DROPEFFECT_COPY;
        case wxDragMove: return DROPEFFECT_MOVE;
        case wxDragLink: return DROPEFFECT_LINK;
        default: return DROPEFFECT_NONE;
    }
}

namespace {

DWORD FromWxDrag(wxDragResult r) {
    switch (r) {
        case wxDragCopy: return DROPEFFECT_COPY;
        case wxDragMove: return DROPEFFECT_MOVE;
        case wxDragLink: return DROPEFFECT_LINK;
        default: return DROPEFFECT_NONE;
    }
}

wxDragResult ToWxDrag(DWORD e) {
    if (e & DROPEFFECT_MOVE) return wxDragMove;
    if (e & DROPEFFECT_COPY) return wxDragCopy;
    if (e & DROPEFFECT_LINK) return wxDragLink;
    return wxDragNone;
}

class WxDrop : public wxDropTarget {
public:
    WxDrop(DropTarget* owner, const std::vector<UINT>& formats) : m_owner(owner) {
        auto* all = new wxDataObjectComposite;
        all->Add(m_files = new wxFileDataObject, true);
        all->Add(m_text = new wxTextDataObject);
        for (UINT f : formats) {
            auto* c = new wxCustomDataObject(CustomFormat(f));
            m_custom.emplace_back(f, c);
            all->Add(c);
        }
        m_all = all;
        SetDataObject(all);
    }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override {
        return ToWxDrag(m_owner->OnDragOver(POINT{x, y}, FromWxDrag(def)));
    }
    void OnLeave() override { m_owner->OnDragLeave(); }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override {
        if (!GetData()) return wxDragNone;
        return Deliver(x, y, def);
    }

    // Feeds the bytes of one format into our data object as the toolkit does
    // on a drop.
    bool Receive(const wxDataFormat& format, const void* bytes, size_t size) {
        if (!m_all->IsSupported(format, wxDataObject::Set)) return false;
        return m_all->SetData(format, size, bytes);
    }
    wxDataObjectComposite* Accepted() const { return m_all; }

    wxDragResult Deliver(wxCoord x, wxCoord y, wxDragResult def) {
        TransferData d;
        const wxDataFormat got = m_all->GetReceivedFormat();
        if (got == m_files->GetFormat()) {
            for (const auto& n : m_files->GetFilenames()) d.files.emplace_back(n.utf8_string());
        } else if (got == m_text->GetFormat()) {
            d.text = m_text->GetText().utf8_string();
        } else {
            for (auto& [f, c] : m_custom)
                if (got == c->GetFormat()) d.custom.emplace_back(f, std::string(static_cast<const char*>(c->GetData()), c->GetSize()));
        }
        return ToWxDrag(m_owner->OnDrop(d, POINT{x, y}, FromWxDrag(def)));
    }

private:
    DropTarget* m_owner;
    wxDataObjectComposite* m_all = nullptr;
    wxFileDataObject* m_files = nullptr;
    wxTextDataObject* m_text = nullptr;
    std::vector<std::pair<UINT, wxCustomDataObject*>> m_custom;
};

}  // namespace

DropTarget::~DropTarget() {
    // Only our own target: the window may have been given another since.
    if (m_window && m_window->GetWx() && m_window->GetWx()->GetDropTarget() == m_drop)
        m_window->GetWx()->SetDropTarget(nullptr);
}

bool DropTarget::Register(Window* w, const std::vector<UINT>& customFormats) {
    if (!w || !w->GetWx()) return false;
    if (m_window && m_window->GetWx() && m_window != w) m_window->GetWx()->SetDropTarget(nullptr);
    m_window = w;
    m_drop = new WxDrop(this, customFormats);
    w->GetWx()->SetDropTarget(m_drop);
    return true;
}

DWORD DropTarget::Simulate(const TransferData& data, POINT pt, DWORD effect) {
    if (!m_drop || !m_window || !m_window->GetWx() || m_window->GetWx()->GetDropTarget() != m_drop) return DROPEFFECT_NONE;
    auto* drop = static_cast<WxDrop*>(m_drop);
    std::unique_ptr<wxDataObjectComposite> source(MakeDataObject(data));
    const size_t count = source->GetFormatCount(wxDataObject::Get);
    std::vector<wxDataFormat> formats(count);
    if (count) source->GetAllFormats(formats.data(), wxDataObject::Get);
    for (const wxDataFormat& f : formats) {
        if (!drop->Accepted()->IsSupported(f, wxDataObject::Set)) continue;
        const size_t size = source->GetDataSize(f);
        std::vector<char> bytes(size + 1, 0);
        if (!source->GetDataHere(f, bytes.data())) continue;
        const wxDragResult over = drop->OnDragOver(pt.x, pt.y, ToWxDrag(effect));
        if (over == wxDragNone || over == wxDragCancel || over == wxDragError) {
            drop->OnLeave();
            return DROPEFFECT_NONE;
        }
        if (!drop->Receive(f, bytes.data(), size)) return DROPEFFECT_NONE;
        return FromWxDrag(drop->Deliver(pt.x, pt.y, over));
    }
    return DROPEFFECT_NONE;
}

// ---- tray ----------------------------------------------------------------------------

TrayIcon::TrayIcon() = default;
TrayIcon::~TrayIcon() { Delete(); }

bool TrayIcon::Add(Window* owner, UINT id, UINT callbackMsg, UINT iconId, const std::string& tip) {
    if (!wxTaskBarIcon::IsAvailable()) return false;
    m_owner = owner ? owner->GetSafeHwnd() : nullptr;
    m_id = id;
    m_msg = callbackMsg;
    m_icon = std::make_unique<wxTaskBarIcon>();
    auto post = [this](UINT mouseMsg) {
        return [this, mouseMsg](wxTaskBarIconEvent&) {
            if (m_owner && m_msg) ui::PostMessage(m_owner, m_msg, m_id, static_cast<LPARAM>(mouseMsg));
        };
    };
    m_icon->Bind(wxEVT_TASKBAR_LEFT_UP, post(sys::WM_LBUTTONUP));
    m_icon->Bind(wxEVT_TASKBAR_LEFT_DCLICK, post(sys::WM_LBUTTONDBLCLK));
    m_icon->Bind(wxEVT_TASKBAR_RIGHT_UP, post(sys::WM_RBUTTONUP));
    m_icon->Bind(wxEVT_TASKBAR_CLICK, post(sys::WM_CONTEXTMENU));
    return Modify(iconId, tip);
}

bool TrayIcon::Modify(UINT iconId, const std::string& tip) {
    if (!m_icon) return false;
    wxBitmapBundle b;
    if (auto p = res::FindIcon(iconId)) {
        b = p->extension() == ".svg" ? wxBitmapBundle::FromSVGFile(wxString::FromUTF8(p->string()), wxSize(22, 22))
                                     : wxBitmapBundle(wxBitmap(wxString::FromUTF8(p->string()), wxBITMAP_TYPE_PNG));
    }
    if (!b.IsOk()) {
        wxBitmap bmp(22, 22, 24);
        b = wxBitmapBundle(bmp);
    }
    return m_icon->SetIcon(b, wxString::FromUTF8(tip));
}

void TrayIcon::Delete() {
    if (m_icon) {
        m_icon->RemoveIcon();
        m_icon.reset();
    }
}

bool TrayIcon::IsShown() const { return m_icon && m_icon->IsIconInstalled(); }

// ---- help ------------------------------------------------------------------------------

namespace {
std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> o;
    return o;
}
}  // namespace

std::string HelpLauncher::BaseUrl() {
    const char* env = std::getenv("TOLVEX_HELP_URL");
    std::string base = env && *env ? env : "https://help.tolvex.example/11";
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string HelpLauncher::TopicUrl(const std::string& topic, sys::LANGID lang) {
    std::string t;
    for (unsigned char c : topic) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '/') t += static_cast<char>(c);
        else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            t += buf;
        }
    }
    while (!t.empty() && t.front() == '/') t.erase(0, 1);
    return BaseUrl() + "/" + std::to_string(lang) + "/" + t;
}

bool HelpLauncher::ShowTopic(const std::string& topic) {
    const std::string url = TopicUrl(topic, res::GetLanguage());
    if (Opener()) return Opener()(url);
    return wxLaunchDefaultBrowser(wxString::FromUTF8(url));
}

bool HelpLauncher::ShowContext(UINT helpId) { return ShowTopic("context/" + std::to_string(helpId)); }

void HelpLauncher::SetOpenerForTesting(std::function<bool(const std::string&)> opener) { Opener() = std::move(opener); }

// ---- web view ----------------------------------------------------------------------------

bool WebHost::Create(Window* parent, UINT id, const RECT& rc) {
    if (!parent || !parent->GetWx() || m_view) return false;
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) return false;
    m_view = wxWebView::New(parent->GetWx(), static_cast<int>(id), "about:blank", wxPoint(rc.left, rc.top),
                            wxSize(rc.right - rc.left, rc.bottom - rc.top));
    if (!m_view) return false;
    Attach(m_view, true, id);
    if (m_view->AddScriptMessageHandler("tolvex")) {
        m_view->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, [this](wxWebViewEvent& e) {
            if (m_handler) m_handler(e.GetString().utf8_string());
        });
    }
    return true;
}

void WebHost::Navigate(const std::string& url) {
    if (m_view) m_view->LoadURL(wxString::FromUTF8(url));
}

void WebHost::SetPage(const std::string& html, const std::string& baseUrl) {
    if (m_view) m_view->SetPage(wxString::FromUTF8(html), wxString::FromUTF8(baseUrl));
}

bool WebHost::RunScript(const std::string& js, std::string* result) {
    if (!m_view) return false;
    wxString out;
    const bool ok = m_view->RunScript(wxString::FromUTF8(js), &out);
    if (result) *result = out.utf8_string();
    return ok;
}

}  // namespace ui
