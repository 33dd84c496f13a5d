// Preset files as they may turn up in the presets folder: hand-edited, cut
// short, from other products or not XML at all. Each input is written as a
// ".kvp" file and loaded the way the preset menu loads one.

#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& harness = fuzzing::Harness::get ();
    const auto file = harness.documents ().getChildFile ("Preset.kvp");

    if (!file.replaceWithData (data, size))
        fuzzing::Harness::fail ("cannot write " + file.getFullPathName ());

    harness.freshProcessor ().loadPresetFile (file);
    harness.check ();
    return 0;
}
