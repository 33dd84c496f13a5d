// A bare virtual display (xvfb-run) has no window manager, so the atoms a
// window manager normally creates (WM_PROTOCOLS and friends) do not exist, and
// JUCE's window set-up stops the process with a BadAtom error when it uses
// them. This creates them before JUCE opens its own connection, and keeps the
// connection open so that the server does not reset and forget them.

#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>

namespace
{
struct BareDisplayAtoms
{
    BareDisplayAtoms ()
    {
        if (std::getenv ("DISPLAY") == nullptr || (display = XOpenDisplay (nullptr)) == nullptr)
            return;

        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                  "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);

        XFlush (display);
    }

    ~BareDisplayAtoms ()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display = nullptr;
};

const BareDisplayAtoms atoms;
} // namespace
