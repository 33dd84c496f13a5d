#include "ReportOptions.h"
#include "SoundReport.h"

#include "news/NewsServiceConfig.h"
#include "storage/PluginSettings.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

namespace
{
// The processor reads (and on first use creates) its settings and preset
// folders at construction. The report runs it against a scratch folder so
// nothing lands in the user's documents or home folder.
class ScratchFolders
{
public:
    ScratchFolders () : home (juce::File::createTempFile ("scorchbox-report"))
    {
        home.createDirectory ();
        setenv ("HOME", home.getFullPathName ().toRawUTF8 (), 1);
        setenv (korvinate::PluginSettings::documentsOverrideVariable,
                home.getChildFile ("CommonDocuments").getFullPathName ().toRawUTF8 (), 1);
    }
    ~ScratchFolders () { home.deleteRecursively (); }

private:
    juce::File home;
};
} // namespace

int main (int argc, char* argv[])
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    const auto parsed = korvinate::ReportOptions::parse (args);

    if (!parsed.ok ())
    {
        std::cerr << "scorchbox-report: " << parsed.error << "\n";
        return 1;
    }

    if (parsed.options.showHelp)
    {
        std::cout << korvinate::ReportOptions::usage ("scorchbox-report");
        return 0;
    }

    ScratchFolders scratch;
    juce::ScopedJuceInitialiser_GUI juce;
    // Measurements never need the maker's news; no instance goes online.
    korvinate::replaceDefaultNewsService (korvinate::NewsServiceConfig::offline ());

    korvinate::SoundReport report (parsed.options, std::cout);
    return report.run ();
}
