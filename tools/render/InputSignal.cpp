/*
 * Supplies the samples played into the plug-in, either streamed from an audio file through a JUCE
 * reader or copied from the demo riff into a one-channel buffer. For WAV files, openFile shortens
 * length to the frames that wavFramesInFile finds actually present. readNext then hands out
 * consecutive blocks from position and pads with zeros past length.
 */
#include "InputSignal.h"

#include "DemoRiff.h"

#include <cstring>

namespace korvinate
{
std::unique_ptr<InputSignal> InputSignal::openFile (const juce::File& file, juce::String& error)
{
    if (file.isDirectory ())
    {
        error = file.getFullPathName () + " is a folder, not an audio file";
        return {};
    }

    if (!file.existsAsFile ())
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

    // A header that announces more than the file holds would be rendered with
    // silence for the missing part.
    if (file.hasFileExtension (".wav;.wave") && reader->bitsPerSample >= 8)
    {
        // Requiring bitsPerSample of at least 8 keeps bytesPerFrame above zero; for 24-bit stereo
        // it is 2 × 3 = 6.
        const auto frames = wavFramesInFile (file, (int) (reader->numChannels * (reader->bitsPerSample / 8)));

        // A result of -1 (not RIFF/RF64, or no data chunk) leaves the header's length in place. A
        // header announcing 48000 frames over 30000 frames of data sets length to 30000 and adds a
        // warning.
        if (frames >= 0 && frames < signal->length)
        {
            signal->warning = file.getFullPathName () + " is cut short: its header announces " +
                              juce::String (signal->length) + " samples, but it holds " + juce::String (frames) + " (" +
                              juce::String ((double) frames / signal->sampleRate, 3) + " s); only those are rendered";
            signal->length = frames;
        }
    }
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

    // available is length - position clamped to [0, numSamples]. With length 1000, position 900
    // and numSamples 512, it reads 100 samples and zeroes the other 412; once position reaches
    // length it reads none.
    const auto available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, length - position);
    bool ok = true;

    if (reader != nullptr)
        ok = reader->read (dest.getArrayOfWritePointers (), numChannels, position, available);
    else
        for (int channel = 0; channel < numChannels; ++channel)
            dest.copyFrom (channel, 0, memory, channel, (int) position, available);

    // Zeros after the end let the caller keep processing past length, as the renderer does to
    // flush the plug-in's latency.
    for (int channel = 0; channel < numChannels; ++channel)
        dest.clear (channel, available, numSamples - available);

    position += available;
    return ok;
}
juce::int64 wavFramesInFile (const juce::File& file, int bytesPerFrame)
{
    juce::FileInputStream in (file);

    if (!in.openedOk () || bytesPerFrame <= 0)
        return -1;

    char riff[4], wave[4];
    if (in.read (riff, 4) != 4 || (std::memcmp (riff, "RIFF", 4) != 0 && std::memcmp (riff, "RF64", 4) != 0))
        return -1;

    // The RIFF size field is skipped, since only the file's real length counts; this also lets
    // RF64 files through.
    in.readInt ();
    if (in.read (wave, 4) != 4 || std::memcmp (wave, "WAVE", 4) != 0)
        return -1;

    const auto fileSize = in.getTotalLength ();

    while (in.getPosition () + 8 <= fileSize)
    {
        char id[4];
        in.read (id, 4);
        // Read as unsigned so that large sizes do not turn negative.
        const auto chunkSize = (juce::int64) (juce::uint32) in.readInt ();

        // The data chunk's own size field is not used; frames are counted from its start to the
        // file's end. For example, 40000 bytes after the data header with 4-byte frames give
        // 10000.
        if (std::memcmp (id, "data", 4) == 0)
            return (fileSize - in.getPosition ()) / bytesPerFrame;

        // Chunks are padded to an even length.
        in.setPosition (in.getPosition () + chunkSize + (chunkSize & 1));
    }

    return -1;
}
} // namespace korvinate
