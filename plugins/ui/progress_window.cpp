#include "plugins/ui/progress_window.h"

#include <wx/progdlg.h>
#include <wx/time.h>

SaveProgressWindow::SaveProgressWindow(wxWindow* parent, const std::string& title, int delayMs)
    : m_parent(parent), m_title(title), m_delayMs(delayMs), m_started(wxGetLocalTimeMillis().GetValue()) {}

SaveProgressWindow::~SaveProgressWindow() { Close(); }

void SaveProgressWindow::Close() { m_dialog.reset(); }

void SaveProgressWindow::SetText(const std::string& text) {
    m_text = text;
    Update(-1);
}

void SaveProgressWindow::SetRange(int total) { m_range = total; }

void SaveProgressWindow::SetPos(int position) {
    m_position = position;
    Update(m_range > 0 ? static_cast<int>(1000LL * position / m_range) : -1);
}

bool SaveProgressWindow::Update(int permille) {
    if (m_cancelled) return false;
    if (!m_dialog) {
        if (wxGetLocalTimeMillis().GetValue() - m_started < m_delayMs) return true;
        m_dialog = std::make_unique<wxProgressDialog>(wxString::FromUTF8(m_title), wxString::FromUTF8(m_text), 1000,
                                                      m_parent, wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    }
    const bool going = permille < 0 ? m_dialog->Pulse(wxString::FromUTF8(m_text))
                                    : m_dialog->Update(std::min(permille, 999), wxString::FromUTF8(m_text));
    if (!going) m_cancelled = true;
    return going;
}

int SaveProgressWindow::Callback(void* data, unsigned done, unsigned total) {
    auto* w = static_cast<SaveProgressWindow*>(data);
    if (!w) return 1;
    return w->Update(total ? static_cast<int>(1000ULL * done / total) : -1) ? 1 : 0;
}
