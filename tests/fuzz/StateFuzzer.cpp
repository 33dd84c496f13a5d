// Host state chunks as a host might hand them back: damaged, truncated, from
// another plug-in or made up. Each input is given to setStateInformation as it
// is, and its bytes are also given as the XML text of a well-formed envelope,
// so that the fuzzer reaches the element reader without first guessing the
// envelope's header.

#include "FuzzHarness.h"

#include "storage/StateEnvelope.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& harness = fuzzing::Harness::get ();
    const auto sizeInBytes = (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max () - 16);

    harness.freshProcessor ().setStateInformation (data, sizeInBytes);
    harness.check ();

    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) korvinate::stateMagicNumber);
        out.writeInt (sizeInBytes);
        out.write (data, (size_t) sizeInBytes);
        out.writeByte (0);
    }

    harness.freshProcessor ().setStateInformation (block.getData (), (int) block.getSize ());
    harness.check ();
    return 0;
}
