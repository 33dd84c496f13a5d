#include "../support/RunGoogleTests.h"
#include "../support/ScratchHome.h"

// The tests and the renders they start run with a scratch home and documents
// folder, so whatever the hosted plug-in writes (settings, presets) stays there.
int main (int argc, char** argv)
{
    const testsupport::ScratchHome scratchHome ("scorchbox-render");
    return testsupport::runGoogleTests (argc, argv);
}
