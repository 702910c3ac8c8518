#pragma once

// The vertical scroll bar of our own-drawn views of rows (list and tree).

#include <functional>

class wxWindow;

namespace ui {

// Binds the vertical scroll-bar events of `wx`: a line up or down moves the
// top row by one, a page by pageRows(), top and bottom go to the ends and the
// thumb sets it. scrollTo(row) gets the new top row and keeps it in range.
void BindRowScrollBar(wxWindow* wx, std::function<int()> topRow, std::function<int()> pageRows,
                      std::function<void(int)> scrollTo);

}  // namespace ui
