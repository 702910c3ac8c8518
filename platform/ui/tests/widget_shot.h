// Screenshots for the tests on a display: a toolkit window and its children
// rendered by the toolkit itself into an image of their own, so other
// windows on a shared display cannot cover them. Link cairo and libdl.
#pragma once

#include <wx/image.h>

class wxWindow;

namespace ui::testing {

// The window's widgets drawn onto white; an invalid image when the toolkit
// cannot draw it (not shown, no size).
wxImage RenderWidgets(wxWindow* w);

// Turns the toolkit's animated transitions off (a widget given a new colour
// shows it at once, not halfway through a fade).
void DisableToolkitAnimations();

}  // namespace ui::testing
