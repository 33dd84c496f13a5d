// The standalone app's entry point. The framework's window code needs an X
// display and crashes without one; the app checks first and says so.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

juce::JUCEApplicationBase* juce_CreateApplication ();

namespace
{
const char* const usage = "Usage: scorch-box [--help] [--version]\n"
                          "\n"
                          "Scorch Box as a standalone app: the pedal between your audio interface's\n"
                          "input and output, with the plug-in's window. Choose the audio device,\n"
                          "input, output and buffer size under Options > Audio/MIDI Settings; the\n"
                          "input starts muted (\"Mute audio input\") so that a microphone cannot\n"
                          "feed back. Needs a graphical session (X11, or XWayland under Wayland).\n"
                          "For rendering files without a window use scorchbox-render.\n";

// Why no window can be opened, or nullptr when the display answers.
const char* displayProblem ()
{
    const char* display = std::getenv ("DISPLAY");

    if (display == nullptr || *display == '\0')
        return "no display: DISPLAY is not set. The app needs a graphical session "
               "(X11 or XWayland); for offline rendering use scorchbox-render";

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (x11 == nullptr)
        return "cannot load libX11.so.6, which the app needs for its window";

    const auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    void* connection = open != nullptr ? open (nullptr) : nullptr;

    if (connection != nullptr && close != nullptr)
        close (connection);

    // The library stays loaded: the framework loads it again for the window.
    return connection != nullptr ? nullptr : "cannot open the display named by DISPLAY";
}
} // namespace

int main (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
        {
            std::fputs (usage, stdout);
            return 0;
        }

        if (std::strcmp (argv[i], "--version") == 0)
        {
            std::printf ("scorch-box %s\n", JucePlugin_VersionString);
            return 0;
        }
    }

    if (const auto* problem = displayProblem ())
    {
        const char* display = std::getenv ("DISPLAY");

        if (display != nullptr && *display != '\0')
            std::fprintf (stderr, "scorch-box: %s (\"%s\")\n", problem, display);
        else
            std::fprintf (stderr, "scorch-box: %s\n", problem);

        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
