// The progress window of saving and of setting the wallpaper: a text, a
// position within a range (or the share the progress call-back reports),
// and a Cancel button. It shows itself only after a delay, so quick work
// never flashes a window. This is the least the application shell's
// progress windows offer; the shell's own factory takes its place once it
// exists.
#pragma once

#include <memory>
#include <string>

class wxWindow;
class wxProgressDialog;

class SaveProgressWindow {
public:
    SaveProgressWindow(wxWindow* parent, const std::string& title, int delayMs);
    ~SaveProgressWindow();
    SaveProgressWindow(const SaveProgressWindow&) = delete;
    SaveProgressWindow& operator=(const SaveProgressWindow&) = delete;

    void SetText(const std::string& text);
    void SetRange(int total);
    void SetPos(int position);
    bool IsCancelled() const { return m_cancelled; }
    void Close();
    // The ProgressProc of conversions, decoding and encoding (data = this).
    static int Callback(void* data, unsigned done, unsigned total);

private:
    bool Update(int permille);

    wxWindow* m_parent;
    std::string m_title, m_text;
    int m_delayMs;
    long long m_started;
    int m_range = 0, m_position = 0;
    bool m_cancelled = false;
    std::unique_ptr<wxProgressDialog> m_dialog;
};
