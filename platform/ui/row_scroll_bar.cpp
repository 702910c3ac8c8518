#include "platform/ui/row_scroll_bar.h"

#include <wx/event.h>
#include <wx/window.h>

#include <limits>

namespace ui {

void BindRowScrollBar(wxWindow* wx, std::function<int()> topRow, std::function<int()> pageRows,
                      std::function<void(int)> scrollTo) {
    auto scroll = [topRow = std::move(topRow), pageRows = std::move(pageRows),
                   scrollTo = std::move(scrollTo)](wxScrollWinEvent& e) {
        const wxEventType t = e.GetEventType();
        int top = topRow();
        if (t == wxEVT_SCROLLWIN_LINEUP) --top;
        else if (t == wxEVT_SCROLLWIN_LINEDOWN) ++top;
        else if (t == wxEVT_SCROLLWIN_PAGEUP) top -= pageRows();
        else if (t == wxEVT_SCROLLWIN_PAGEDOWN) top += pageRows();
        else if (t == wxEVT_SCROLLWIN_TOP) top = 0;
        else if (t == wxEVT_SCROLLWIN_BOTTOM) top = std::numeric_limits<int>::max();
        else top = e.GetPosition();
        scrollTo(top);
    };
    for (auto t : {wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                   wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_THUMBTRACK,
                   wxEVT_SCROLLWIN_THUMBRELEASE})
        wx->Bind(t, scroll);
}

}  // namespace ui
