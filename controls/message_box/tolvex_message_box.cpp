#include "controls/message_box/tolvex_message_box.h"

#include "platform/ui/resources.h"
#include "platform/ui/visual_manager.h"

namespace {

std::string LoadOrEmpty(sys::UINT id) {
    std::string s;
    return ui::res::TryLoadString(id, &s) ? s : std::string();
}

int Show(ui::MessageBoxParams p) {
    CTolvexMessageBox box(p);
    box.SetParentWindow(box.GetResolvedOwner());
    box.SetContentMargins(kMessageBoxContentMargins);
    box.SetButtonMargins(kMessageBoxButtonMargins);
    return box.DoModal();
}

}  // namespace

sys::BOOL CTolvexMessageBox::OnEraseBkgnd(ui::DC& dc) {
    sys::RECT rc{0, 0, 0, 0};
    GetClientRect(&rc);
    ui::GetVisualManager().DrawDialogBackground(dc, rc, this);
    return sys::TRUE_;
}

int TolvexMessageBox(ui::Window* owner, const char* text, const char* caption, sys::UINT style, const char* checkText,
                     int* checkState, const char* headerText) {
    ui::MessageBoxParams p;
    p.owner = owner;
    p.text = text ? text : "";
    if (caption) p.caption = caption;
    p.style = style;
    p.showCheckBox = checkText && checkState;
    if (p.showCheckBox) {
        p.checkText = checkText;
        p.checkInitial = *checkState;
        p.checkState = checkState;
    }
    if (headerText) p.headerText = headerText;
    return Show(std::move(p));
}

int TolvexMessageBoxWithCheck(const char* text, sys::UINT style, const char* checkText, int* checkState,
                              const char* headerText) {
    return TolvexMessageBox(ui::GetActiveWindow(), text, nullptr, style, checkText, checkState, headerText);
}

int TolvexMessageBoxFromIds(sys::UINT textId, sys::UINT style, sys::UINT checkTextId, int* checkState,
                            const char* headerText) {
    const std::string text = LoadOrEmpty(textId);
    const std::string check = checkTextId ? LoadOrEmpty(checkTextId) : std::string();
    return TolvexMessageBox(ui::GetActiveWindow(), text.c_str(), nullptr, style,
                            checkTextId && checkState ? check.c_str() : nullptr, checkState, headerText);
}

int TolvexMessageBoxFromIdsWithCaption(ui::Window* owner, sys::UINT textId, sys::UINT captionId, sys::UINT style) {
    const std::string text = LoadOrEmpty(textId), caption = LoadOrEmpty(captionId);
    return TolvexMessageBox(owner, text.c_str(), caption.c_str(), style);
}
