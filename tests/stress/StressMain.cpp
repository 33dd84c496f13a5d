#include "../support/RunGoogleTests.h"
#include "../support/ScratchHome.h"

// Whatever the loaded plug-ins write (settings, presets, news cache) stays in
// a scratch home folder.
int main (int argc, char** argv)
{
    const testsupport::ScratchHome scratchHome ("scorchbox-stress");
    return testsupport::runGoogleTests (argc, argv);
}
