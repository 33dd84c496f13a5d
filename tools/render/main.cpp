#include "OfflineRenderer.h"
#include "RenderArguments.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

int main (int argc, char* argv[])
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    const auto parsed = korvinate::RenderArguments::parse (args);

    if (!parsed.ok ())
    {
        std::cerr << "scorchbox-render: " << parsed.error << "\n";
        return korvinate::OfflineRenderer::badCommandLine;
    }

    if (parsed.arguments.showHelp)
    {
        std::cout << korvinate::RenderArguments::usage ("scorchbox-render");
        return korvinate::OfflineRenderer::succeeded;
    }

    if (parsed.arguments.showVersion)
    {
        std::cout << "scorchbox-render " SCORCHBOX_VERSION "\n";
        return korvinate::OfflineRenderer::succeeded;
    }

    // An offline tool asks no one anything: the hosted plug-in leaves its news alone.
    setenv ("SCORCHBOX_OFFLINE", "1", 1);

    // The hosted plug-in's window system looks for an X server; without DISPLAY
    // it would try one over TCP on localhost after the local socket. A tool
    // without windows needs no more than the local socket.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        setenv ("DISPLAY", "unix:0", 1);

    juce::ScopedJuceInitialiser_GUI juce;
    korvinate::OfflineRenderer renderer (std::cout, std::cerr, isatty (STDERR_FILENO) != 0);
    return renderer.run (parsed.arguments);
}
