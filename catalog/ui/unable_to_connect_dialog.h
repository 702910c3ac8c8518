// The dialog shown when the catalog cannot be opened at start-up: the error
// code in its message, a link to a help text the application supplies, and
// OK, which asks for a new default catalog before the program ends (any other
// way of closing it just ends the program).
#pragma once

#include <functional>
#include <string>

#include "platform/ui/dialog.h"

class CUnableToConnectToDatabaseDialog : public ui::Dialog {
public:
    static constexpr ui::UINT kTemplate = 18380;
    static constexpr ui::UINT kMessageText = 18381;
    static constexpr ui::UINT kLink = 18382;

    CUnableToConnectToDatabaseDialog(int errorCode, std::string linkTarget, ui::Window* parent = nullptr);

    ui::BOOL OnInitDialog() override;

    // Opens a link target with the desktop's handler; tests put their own in
    // its place (null restores the desktop's).
    static void SetLinkOpenerForTesting(std::function<bool(const std::string&)> opener);

    // The message format with its one integer placeholder (%d, %i or %u)
    // replaced by the code; any other % sequence is left as it stands.
    static std::string FormatMessage(const std::string& format, int code);

protected:
    // A click on the link, or Enter while it has the focus: the target opens
    // and the dialog stays.
    void OnLinkActivated(ui::NMHDR* header, ui::LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    int m_errorCode;
    std::string m_linkTarget;
};
