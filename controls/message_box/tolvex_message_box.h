// The themed message boxes: the one road for every message, question and
// error. Each function shows a modal box drawn on the plain themed dialog
// background and answers the id of the button that closed it; an optional
// check box's state goes in and out through the caller's integer (0, or the
// id of the closing button when it was left ticked).
#pragma once

#include "platform/ui/message_box.h"

class CTolvexMessageBox : public ui::KitMessageBox {
public:
    explicit CTolvexMessageBox(const ui::MessageBoxParams& params) : ui::KitMessageBox(params) {}

protected:
    // Text and buttons stand on one uniform dialog background.
    sys::BOOL OnEraseBkgnd(ui::DC& dc) override;
};

// Null texts mean none: a null caption shows the program's name (an empty
// one shows an empty title); the check box shows when both its text and
// the state are given.
int TolvexMessageBox(ui::Window* owner, const char* text, const char* caption, sys::UINT style,
                     const char* checkText = nullptr, int* checkState = nullptr, const char* headerText = nullptr);
// Owned by the active window, captioned with the program's name.
int TolvexMessageBoxWithCheck(const char* text, sys::UINT style, const char* checkText, int* checkState,
                              const char* headerText = nullptr);
// Texts from the resource library (an id that is not found gives an empty
// text); the check box shows when checkTextId is not 0 and checkState given.
int TolvexMessageBoxFromIds(sys::UINT textId, sys::UINT style, sys::UINT checkTextId = 0, int* checkState = nullptr,
                            const char* headerText = nullptr);
int TolvexMessageBoxFromIdsWithCaption(ui::Window* owner, sys::UINT textId, sys::UINT captionId, sys::UINT style);

// The margins every box gets, in the kit box's layout units.
inline constexpr sys::RECT kMessageBoxContentMargins{4, 4, 4, 2};
inline constexpr sys::RECT kMessageBoxButtonMargins{4, 2, 4, 2};
