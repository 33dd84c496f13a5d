#include "InputSignal.h"

#include "DemoRiff.h"

namespace korvinate
{
std::unique_ptr<InputSignal> InputSignal::openFile (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile ())
    {
        error = "input file not found: " + file.getFullPathName ();
        return {};
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName () + " (WAV, AIFF and FLAC files can be rendered)";
        return {};
    }

    if (reader->sampleRate <= 0.0 || reader->numChannels == 0)
    {
        error = file.getFullPathName () + " has no audio";
        return {};
    }

    std::unique_ptr<InputSignal> signal (new InputSignal ());
    signal->sampleRate = reader->sampleRate;
    signal->numChannels = (int) reader->numChannels;
    signal->length = reader->lengthInSamples;
    signal->description = file.getFileName () + " (" + reader->getFormatName () + ")";
    signal->reader = std::move (reader);
    return signal;
}

std::unique_ptr<InputSignal> InputSignal::demo ()
{
    const auto samples = DemoRiff::render ();

    std::unique_ptr<InputSignal> signal (new InputSignal ());
    signal->memory.setSize (1, (int) samples.size ());
    signal->memory.copyFrom (0, 0, samples.data (), (int) samples.size ());
    signal->sampleRate = DemoRiff::sampleRate;
    signal->numChannels = 1;
    signal->length = (juce::int64) samples.size ();
    signal->description = "built-in demo riff";
    return signal;
}

bool InputSignal::readNext (juce::AudioBuffer<float>& dest, int numSamples)
{
    jassert (dest.getNumChannels () >= numChannels && dest.getNumSamples () >= numSamples);

    const auto available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, length - position);
    bool ok = true;

    if (reader != nullptr)
        ok = reader->read (dest.getArrayOfWritePointers (), numChannels, position, available);
    else
        for (int channel = 0; channel < numChannels; ++channel)
            dest.copyFrom (channel, 0, memory, channel, (int) position, available);

    for (int channel = 0; channel < numChannels; ++channel)
        dest.clear (channel, available, numSamples - available);

    position += available;
    return ok;
}
} // namespace korvinate
