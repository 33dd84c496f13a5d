#pragma once

#include "core/ScorchboxAudioProcessor.h"

#include <cstddef>
#include <cstdint>

// Each target's entry point, called by libFuzzer once per input.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// Shared ground for the fuzz targets: one processor per run in a scratch folder
// tree, put back to its start-up values before each input, and the checks every
// input must pass afterwards.
namespace fuzzing
{
class Harness
{
public:
    // Created on first use; the scratch folders are removed when the run ends.
    static Harness& get ();

    // The processor with every parameter at its default, no preset name, the
    // design editor size and no host restore in progress.
    ScorchboxAudioProcessor& freshProcessor ();

    // Aborts the run (reported by the fuzzer as a crash) unless every parameter
    // is a number in [0, 1], the editor size is positive, and the host state the
    // processor would save now restores the same values into another instance.
    void check ();

    // The scratch folder everything happens in; it holds HOME and the documents folder.
    const juce::File& sandbox () const noexcept { return root; }
    juce::File documents () const { return root.getChildFile ("Documents"); }
    juce::File home () const { return root.getChildFile ("Home"); }

    // True when a path text, as the settings code turns it into files (the
    // folder itself, the settings file in it, its "User" subfolder), names
    // nothing outside the sandbox.
    bool staysInSandbox (const juce::String& path) const;

    // Empties the documents folder, so that folders created by one input do not
    // pile up or steer the next one.
    void clearDocuments () const;

    [[noreturn]] static void fail (const juce::String& message);

private:
    Harness ();
    ~Harness ();

    void reset (ScorchboxAudioProcessor& target) const;

    juce::File root;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceRuntime;
    std::unique_ptr<ScorchboxAudioProcessor> processor, mirror;

    friend struct HarnessDeleter;
};
} // namespace fuzzing
