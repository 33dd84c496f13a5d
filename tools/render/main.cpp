#include "OfflineRenderer.h"
#include "RenderArguments.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

int main (int argc, char* argv[])
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    const auto parsed = korvinate::RenderArguments::parse (args);

    if (! parsed.ok ())
    {
        std::cerr << "scorchbox-render: " << parsed.error << "\n";
        return korvinate::OfflineRenderer::badCommandLine;
    }

    if (parsed.arguments.showHelp)
    {
        std::cout << korvinate::RenderArguments::usage ("scorchbox-render");
        return korvinate::OfflineRenderer::succeeded;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    korvinate::OfflineRenderer renderer (std::cout, std::cerr, isatty (STDERR_FILENO) != 0);
    return renderer.run (parsed.arguments);
}
