// A parent that records what edits tell it, and the user's actions as a
// short script: characters are typed; "{Up}", "{Down}", "{Del}", "{Back}",
// "{Enter}", "{Esc}", "{Tab}", "{Kill}" (the focus goes), "{Paste:text}",
// "{Sel:a,b}" select.
#pragma once

#include <string>
#include <vector>

#include "controls/edit/tolvex_edit.h"
#include "platform/ui/messages.h"

namespace edittest {

class Parent : public ui::Window {
public:
    Parent() { CreateMessageOnly(); }
    std::vector<std::pair<sys::WPARAM, sys::LPARAM>> editEnds;
    int changes = 0;
    sys::LRESULT WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) override {
        if (msg == WM_EDIT_END) editEnds.emplace_back(wp, lp);
        if (msg == sys::WM_COMMAND && sys::HIWORD(static_cast<sys::DWORD>(wp)) == ui::EN_CHANGE) ++changes;
        return ui::Window::WindowProc(msg, wp, lp);
    }
};

inline void Run(CTolvexEdit& e, const std::string& script) {
    const std::u32string s = ToU32(script);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != U'{') {
            e.TypeChar(static_cast<sys::UINT>(s[i]));
            continue;
        }
        const size_t close = s.find(U'}', i);
        const std::string token = FromU32(s.substr(i + 1, close - i - 1));
        i = close;
        if (token == "Up") e.PressKey(ui::VK_UP);
        else if (token == "Down") e.PressKey(ui::VK_DOWN);
        else if (token == "Del") e.PressKey(ui::VK_DELETE);
        else if (token == "Back") e.TypeChar(ui::VK_BACK);
        else if (token == "Enter") e.PressKey(ui::VK_RETURN);
        else if (token == "Esc") e.PressKey(ui::VK_ESCAPE);
        else if (token == "Tab") {
            ui::MSG m{e.GetSafeHwnd(), sys::WM_KEYDOWN, ui::VK_TAB, 0, 0};
            ui::Window::WalkPreTranslateTree(&e, &m);
        } else if (token == "Kill") e.LoseFocus();
        else if (token.rfind("Paste:", 0) == 0) {
            const std::string text = token.substr(6);
            e.Paste(&text);
        } else if (token.rfind("Sel:", 0) == 0) {
            const size_t comma = token.find(',');
            e.SetSel(std::stoi(token.substr(4, comma - 4)), std::stoi(token.substr(comma + 1)));
        }
    }
}

}  // namespace edittest
