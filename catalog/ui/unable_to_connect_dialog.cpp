#include "catalog/ui/unable_to_connect_dialog.h"

#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <utility>

namespace {

// The width the template breaks the message at.
constexpr int kMessageWidth = 380;

std::function<bool(const std::string&)>& LinkOpener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

// The desktop's handler for the target: a web address in the browser, any
// other target (a file, a folder) in the application that opens it.
bool OpenTarget(const std::string& target) {
    if (LinkOpener()) return LinkOpener()(target);
    if (target.empty()) return false;
    const wxString t = wxString::FromUTF8(target);
    if (target.find("://") != std::string::npos) return wxLaunchDefaultBrowser(t);
    return wxLaunchDefaultApplication(t);
}

}  // namespace

CUnableToConnectToDatabaseDialog::CUnableToConnectToDatabaseDialog(int errorCode, std::string linkTarget,
                                                                   ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_errorCode(errorCode), m_linkTarget(std::move(linkTarget)) {}

BEGIN_MESSAGE_MAP(CUnableToConnectToDatabaseDialog, ui::Dialog)
ON_NOTIFY(::ui::NM_CLICK, CUnableToConnectToDatabaseDialog::kLink, OnLinkActivated)
ON_NOTIFY(::ui::NM_RETURN, CUnableToConnectToDatabaseDialog::kLink, OnLinkActivated)
END_MESSAGE_MAP()

void CUnableToConnectToDatabaseDialog::SetLinkOpenerForTesting(std::function<bool(const std::string&)> opener) {
    LinkOpener() = std::move(opener);
}

std::string CUnableToConnectToDatabaseDialog::FormatMessage(const std::string& format, int code) {
    std::string out;
    bool placed = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char next = format[i + 1];
            if (next == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (!placed && (next == 'd' || next == 'i' || next == 'u')) {
                out += std::to_string(code);
                placed = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

ui::BOOL CUnableToConnectToDatabaseDialog::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    std::string format;
    if (GetDlgItemText(kMessageText, &format)) SetDlgItemText(kMessageText, FormatMessage(format, m_errorCode));
    wxDialog* dlg = GetWxDialog();
    // A new text loses the template's line breaking: break it again at the
    // template's width and fit the dialog around it.
    if (auto* text = dlg ? wxDynamicCast(dlg->FindWindow(static_cast<int>(kMessageText)), wxStaticText) : nullptr) {
        text->Wrap(dlg->FromDIP(kMessageWidth));
        text->SetMinSize(wxDefaultSize);
        text->InvalidateBestSize();
        dlg->SetMinSize(wxDefaultSize);
        dlg->SetSize(wxDefaultSize);
        if (wxSizer* sizer = dlg->GetSizer()) sizer->SetSizeHints(dlg);
    }
    if (auto* link = dlg ? wxDynamicCast(dlg->FindWindow(static_cast<int>(kLink)), wxHyperlinkCtrl) : nullptr) {
        link->SetURL(wxString::FromUTF8(m_linkTarget));
        // The toolkit's own opening is replaced by the dialog's: both ways
        // in arrive as the link's notifications.
        auto notify = [this](ui::UINT code) {
            ui::NMHDR header;
            header.idFrom = kLink;
            header.code = code;
            SendMessage(sys::WM_NOTIFY, kLink, reinterpret_cast<ui::LPARAM>(&header));
        };
        link->Bind(wxEVT_HYPERLINK, [notify](wxHyperlinkEvent&) { notify(ui::NM_CLICK); });
        link->Bind(wxEVT_KEY_DOWN, [notify](wxKeyEvent& e) {
            if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) notify(ui::NM_RETURN);
            else e.Skip();
        });
    }
    return sys::TRUE_;
}

void CUnableToConnectToDatabaseDialog::OnLinkActivated(ui::NMHDR*, ui::LRESULT* result) {
    (void)OpenTarget(m_linkTarget);
    if (result) *result = 0;
}
