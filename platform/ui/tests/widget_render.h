// Screenshots for the tests that run on a display: a window as its widgets
// draw it, into an image of its own, so other windows on a shared display
// cannot cover it.
#pragma once

#include <wx/image.h>

class wxWindow;

namespace uitest {

// The window's widgets drawn into an image; an invalid image when the window
// has no size yet or the toolkit's drawing entry points are missing.
wxImage RenderWidgets(wxWindow* w);

// Lets the toolkit handle what is pending (sizes, paints) a few times over.
void SettleToolkit();

// Shows the window, lets its sizes and paints settle, and draws it.
wxImage ShowAndRender(wxWindow* w);

// Turns the toolkit's animated transitions off (a widget given a new colour
// shows it at once, not halfway through a fade).
void DisableToolkitAnimations();

}  // namespace uitest
