#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace korvinate
{
// What the renderer plays into the plug-in: an audio file, streamed block by
// block, or the built-in demo riff held in memory.
class InputSignal
{
public:
    // nullptr and error when the file cannot be opened or decoded.
    static std::unique_ptr<InputSignal> openFile (const juce::File& file, juce::String& error);
    static std::unique_ptr<InputSignal> demo ();

    double getSampleRate () const noexcept { return sampleRate; }
    int getNumChannels () const noexcept { return numChannels; }
    juce::int64 getLengthInSamples () const noexcept { return length; }
    const juce::String& getDescription () const noexcept { return description; }
    // What the user should know about the input, e.g. that it is cut short; empty when nothing.
    const juce::String& getWarning () const noexcept { return warning; }

    // Fills numSamples of dest's first getNumChannels() channels with the next
    // samples, zeros past the end. False when the file could not be read.
    bool readNext (juce::AudioBuffer<float>& dest, int numSamples);

private:
    InputSignal () = default;

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> memory;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 length = 0, position = 0;
    juce::String description, warning;
};

// The sample frames a WAV file really holds from its data chunk's start to its
// end, which may be fewer than its header announces; -1 when the file is not
// a RIFF or RF64 WAV file or has no data chunk.
juce::int64 wavFramesInFile (const juce::File& file, int bytesPerFrame);
} // namespace korvinate
