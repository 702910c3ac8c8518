// Publishes monitor profiles on the X root window the way a desktop colour
// service does (kept apart: the X headers' macros clash with the test's).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

void SetRootProfile(const std::string& atomName, const std::vector<std::uint8_t>& bytes) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    const Atom atom = XInternAtom(dpy, atomName.c_str(), False);
    if (bytes.empty())
        XDeleteProperty(dpy, DefaultRootWindow(dpy), atom);
    else
        XChangeProperty(dpy, DefaultRootWindow(dpy), atom, XA_CARDINAL, 8, PropModeReplace, bytes.data(),
                        static_cast<int>(bytes.size()));
    XSync(dpy, False);
    XCloseDisplay(dpy);
}
