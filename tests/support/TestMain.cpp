#include "RunGoogleTests.h"
#include "ScratchHome.h"

#include "news/NewsServiceConfig.h"

// Every test process runs with a scratch home folder, so nothing a plug-in
// instance writes (settings, presets, news cache) can reach the real one.
int main (int argc, char** argv)
{
    const testsupport::ScratchHome scratchHome ("scorchbox-home");
    // Every processor a test creates starts the news download. It asks no one
    // unless a test points it at a local service of its own.
    korvinate::replaceDefaultNewsService (korvinate::NewsServiceConfig::offline ());
    return testsupport::runGoogleTests (argc, argv);
}
