// Small drawing helpers many controls share: a window refresh, a redraw
// switch, checkerboard frames (drag and focus rectangles), a two-colour
// gradient fill.
#pragma once

#include "platform/ui/dc.h"
#include "platform/ui/window.h"

// With frameChanged, the window lays its frame out again; with invalidate,
// its whole client area is repainted (erased first).
void RefreshWindow(ui::Window* window, bool invalidate, bool frameChanged);
// Switches a window's redrawing off or on; nothing for a null object or a
// window without a handle.
void SetRedrawKeepStyle(ui::Window* window, bool redraw);
// A one-pixel checkerboard frame inside the rectangle, drawn by exclusive-or
// (drawing it twice restores the screen). Transparent: the checkerboard's
// other squares leave the screen alone, else they take `background`.
void DrawDragFrame(ui::DC& dc, const sys::RECT& rc, sys::COLORREF colour, bool transparent, sys::COLORREF background);
// The same checkerboard frame painted opaquely.
void DrawPatternFrame(ui::DC& dc, const sys::RECT& rc, sys::COLORREF foreground, sys::COLORREF background);
// Colour a to colour b across the rectangle (left to right when horizontal,
// else top to bottom); mirrored: a to b to a, meeting in the middle.
bool DrawGradientRect(ui::DC& dc, const sys::RECT& rc, sys::COLORREF a, sys::COLORREF b, bool horizontal, bool mirrored);
