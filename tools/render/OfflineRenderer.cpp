/*
 * Runs one offline render. run checks the arguments, opens the input file or the demo riff, loads
 * the plug-in and picks a channel layout. It then restores an optional state and preset, applies
 * parameter settings, and streams the input through the plug-in block by block into a temporary
 * file. Latency is compensated by processing that many extra samples and dropping as many from the
 * start, so the output has exactly the input's length. The temporary file replaces the output only
 * after everything is written; each failure goes through fail, which prints one line to err and
 * returns failed.
 */
#include "OfflineRenderer.h"

#include "HostedParameters.h"
#include "HostedState.h"
#include "InputSignal.h"
#include "InterruptCleanup.h"
#include "PluginLoader.h"
#include "PresetLookup.h"
#include "ProgressMeter.h"

#include <cmath>

namespace korvinate
{
namespace
{
// Levels of the written output across all channels. Non-finite samples are counted apart and left
// out of peak and RMS.
struct LevelStats
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 values = 0, nonFinite = 0;

    void add (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
    {
        for (int channel = 0; channel < buffer.getNumChannels (); ++channel)
        {
            const float* samples = buffer.getReadPointer (channel, start);

            for (int i = 0; i < numSamples; ++i)
            {
                if (!std::isfinite (samples[i]))
                {
                    ++nonFinite;
                    continue;
                }

                peak = juce::jmax (peak, std::abs (samples[i]));
                sumOfSquares += (double) samples[i] * samples[i];
                ++values;
            }
        }
    }

    static juce::String decibels (double linear)
    {
        // Example: 0.5 gives 20 × log10(0.5) ≈ -6.02 dBFS, and zero, as for silent or empty
        // output, gives -inf.
        return linear > 0.0 ? juce::String (20.0 * std::log10 (linear), 2) + " dBFS" : juce::String ("-inf dBFS");
    }

    juce::String peakText () const { return decibels (peak); }
    juce::String rmsText () const { return decibels (values > 0 ? std::sqrt (sumOfSquares / (double) values) : 0.0); }
};

juce::String channelText (int channels)
{
    return channels == 1 ? "mono" : channels == 2 ? "stereo" : juce::String (channels) + " channels";
}

// The plug-in's channel count for an input: the input's own when the plug-in
// accepts it, else a mono input runs through stereo. 0 when nothing fits.
int chooseLayout (juce::AudioPluginInstance& plugin, int inputChannels)
{
    // Mono tries mono first, then stereo; stereo tries only stereo; any other count has no
    // candidate and so returns 0.
    const juce::Array<int> candidates = inputChannels == 1   ? juce::Array<int>{ 1, 2 }
                                        : inputChannels == 2 ? juce::Array<int>{ 2 }
                                                             : juce::Array<int>{};

    for (const int channels : candidates)
    {
        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);

        // A layout the plug-in accepts is kept only if the plug-in then really reports that many
        // input and output channels.
        if (plugin.setBusesLayout (layout) && plugin.getTotalNumInputChannels () == channels &&
            plugin.getTotalNumOutputChannels () == channels)
            return channels;
    }

    return 0;
}

// The writer for the output's format, chosen by its extension: 32-bit float
// WAV, or 24-bit FLAC or AIFF. It owns the stream when it is made.
std::unique_ptr<juce::AudioFormatWriter>
createWriter (const juce::File& target, std::unique_ptr<juce::OutputStream>& stream, double sampleRate, int channels)
{
    std::unique_ptr<juce::AudioFormat> format;
    int bits = 24;

    // The extension is read from target, the final output, not from the temporary file the stream
    // writes to.
    if (target.hasFileExtension (".flac"))
        format = std::make_unique<juce::FlacAudioFormat> ();
    else if (target.hasFileExtension (".aif;.aiff"))
        format = std::make_unique<juce::AiffAudioFormat> ();
    else
    {
        format = std::make_unique<juce::WavAudioFormat> ();
        bits = 32;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get (), sampleRate, (unsigned int) channels, bits, {}, 0));

    // On success the writer owns and deletes the stream, so the caller's pointer lets go of it; on
    // failure the caller's pointer still owns it.
    if (writer != nullptr)
        stream.release ();

    return writer;
}

juce::String formatText (const juce::File& target)
{
    return target.hasFileExtension (".flac")        ? "24-bit FLAC"
           : target.hasFileExtension (".aif;.aiff") ? "24-bit AIFF"
                                                    : "32-bit float WAV";
}

juce::File resolvePath (const std::string& path)
{
    // Relative paths are taken from the working directory; getChildFile leaves absolute ones as
    // they are.
    return juce::File::getCurrentWorkingDirectory ().getChildFile (juce::String (path));
}

// The hosted plug-in's own state chunk, or nothing when it cannot be had.
std::optional<juce::MemoryBlock> chunkOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    // This also gives nothing when the host state is not a VST3 one, which is why the state
    // options require VST3.
    return hostedstate::chunkFromVst3State (hostState);
}

void restoreChunk (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk)
{
    // A chunk read from a file may itself be a host state; vst3StateForChunk passes those through
    // unchanged.
    const auto hostState = hostedstate::vst3StateForChunk (chunk);
    plugin.setStateInformation (hostState.getData (), (int) hostState.getSize ());
}
} // namespace

OfflineRenderer::OfflineRenderer (std::ostream& report, std::ostream& diagnostics, bool diagnosticsIsTerminal) :
    out (report),
    err (diagnostics),
    errIsTerminal (diagnosticsIsTerminal)
{
}

OfflineRenderer::ExitCode OfflineRenderer::fail (const juce::String& message)
{
    err << "scorchbox-render: " << message << "\n";
    return failed;
}

OfflineRenderer::ExitCode OfflineRenderer::run (const RenderArguments& arguments)
{
    const auto outputFile = resolvePath (arguments.outputPath);
    std::unique_ptr<InputSignal> input;
    juce::String error;

    // All the checks on paths come before the plug-in is loaded.
    if (outputFile.isDirectory ())
        return fail ("the output " + outputFile.getFullPathName () + " is a folder; name a file");

    if (arguments.inputPath.empty ())
    {
        // An empty input path selects the built-in riff, so there is no input file to compare with
        // the output.
        input = InputSignal::demo ();
    }
    else
    {
        const auto inputFile = resolvePath (arguments.inputPath);

        if (inputFile == outputFile)
            return fail ("the output would overwrite the input " + inputFile.getFullPathName ());

        if ((input = InputSignal::openFile (inputFile, error)) == nullptr)
            return fail (error);

        if (input->getWarning ().isNotEmpty ())
            err << "scorchbox-render: warning: " << input->getWarning () << "\n";
    }

    const auto stateFile = arguments.statePath.empty () ? juce::File () : resolvePath (arguments.statePath);
    juce::File presetFile;

    if (!arguments.presetPath.empty ())
        if ((presetFile = findPresetFile (arguments.presetPath, pluginPresetsFolder (), error)) == juce::File ())
            return fail (error);

    const auto saveStateFile = arguments.saveStatePath.empty () ? juce::File () : resolvePath (arguments.saveStatePath);

    if (saveStateFile != juce::File () &&
        (saveStateFile == outputFile ||
         (!arguments.inputPath.empty () && saveStateFile == resolvePath (arguments.inputPath))))
        return fail ("the saved state would overwrite " + saveStateFile.getFullPathName ());

    // An empty File stands for an option not given and is skipped.
    for (const auto& file : { stateFile, presetFile })
        if (file != juce::File () && !file.existsAsFile ())
            return fail ("cannot read " + file.getFullPathName ());

    // The plug-in runs at the input's own rate with the block size from the arguments, and the
    // output keeps that rate, with no resampling.
    const double sampleRate = input->getSampleRate ();
    const int blockSize = arguments.blockSize;
    const int fileChannels = input->getNumChannels ();

    const auto pluginFile =
        arguments.pluginPath.empty () ? PluginLoader::defaultVst3Bundle () : resolvePath (arguments.pluginPath);
    PluginLoader loader;
    auto plugin = loader.load (pluginFile, sampleRate, blockSize, error);

    if (plugin == nullptr)
        return fail (error +
                     (arguments.pluginPath.empty () ? "\n(install the VST3 there or name it with --plugin PATH)" : ""));

    const auto& description = plugin->getPluginDescription ();
    out << "plug-in:  " << description.name << " " << description.version << " by " << description.manufacturerName
        << " (" << description.pluginFormatName << ", " << PluginLoader::bundleFor (pluginFile).getFullPathName ()
        << ")\n";
    out << "input:    " << input->getDescription () << ", " << sampleRate << " Hz, " << channelText (fileChannels)
        << ", " << juce::String ((double) input->getLengthInSamples () / sampleRate, 3) << " s\n";

    // The layout is chosen before prepareToPlay, so the plug-in is prepared for the layout it will
    // process.
    const int pluginChannels = chooseLayout (*plugin, fileChannels);

    if (pluginChannels == 0)
        return fail ("the plug-in cannot process " + channelText (fileChannels) + " audio" +
                     (fileChannels > 2 ? " (only mono and stereo files can be rendered)" : ""));

    if (pluginChannels != fileChannels)
        out << "layout:   " << channelText (pluginChannels) << " (the plug-in refuses " << channelText (fileChannels)
            << "; the input is spread over both channels and the output mixed back)\n";

    // All three state options go through the VST3 host-state handling, so another plug-in format
    // is refused.
    const bool needsState = stateFile != juce::File () || presetFile != juce::File () || saveStateFile != juce::File ();

    if (needsState && description.pluginFormatName != "VST3")
        return fail ("--state, --preset and --save-state need the VST3 plug-in, not " + description.pluginFormatName);

    juce::AudioBuffer<float> buffer (pluginChannels, blockSize);
    juce::MidiBuffer midi;

    // The plug-in sets every parameter to its default on its first prepare, and
    // the VST3 wrapper reports those changes to the host through the message
    // thread. Until one block has run and the messages are through, they would
    // overwrite anything set here. So the state, the preset and the settings
    // follow that, in this order.
    plugin->prepareToPlay (sampleRate, blockSize);
    buffer.clear ();
    plugin->processBlock (buffer, midi);
    // runDispatchLoopUntil takes milliseconds; the wait is 20 ms here and 100 ms after the
    // pre-roll.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    if (stateFile != juce::File ())
    {
        juce::MemoryBlock chunk;

        // An empty file is refused here, before problemWithState would call it too short.
        if (!stateFile.loadFileAsData (chunk) || chunk.isEmpty ())
            return fail ("cannot read the state " + stateFile.getFullPathName ());

        // The plug-in would ignore a bad state in silence and render its defaults.
        if (const auto problem = hostedstate::problemWithState (chunk); problem.isNotEmpty ())
            return fail ("the state " + stateFile.getFullPathName () + " " + problem);

        restoreChunk (*plugin, chunk);
        out << "state:    " << stateFile.getFullPathName () << " (" << (int) chunk.getSize () << " bytes)\n";
    }

    if (presetFile != juce::File ())
    {
        const auto preset = juce::parseXML (presetFile);

        if (preset == nullptr || !preset->hasTagName ("Scorchbox_Preset"))
            return fail (presetFile.getFullPathName () + " is not a Scorch Box preset");

        // The current state supplies the editor size and HQ attributes; when it cannot be read,
        // chunkForPreset leaves them out.
        const auto current = chunkOf (*plugin);
        const auto currentElement = current ? hostedstate::presetElementOf (*current) : nullptr;
        restoreChunk (*plugin, hostedstate::chunkForPreset (*preset, currentElement.get ()));

        // The preset's name comes back in the plug-in's state once it has taken the preset.
        const auto name = preset->getStringAttribute ("presetName");
        const auto after = chunkOf (*plugin);
        const auto afterElement = after ? hostedstate::presetElementOf (*after) : nullptr;

        // Reading the state back confirms the restore; a preset without presetName passes whenever
        // the restored element also has none.
        if (afterElement == nullptr || afterElement->getStringAttribute ("presetName") != name)
            return fail ("the plug-in did not take the preset " + presetFile.getFullPathName ());

        out << "preset:   " << presetFile.getFullPathName () << " (" << name.quoted () << ")\n";
    }

    // Settings come after the state and preset, so a setting overrides their value for the same
    // parameter.
    HostedParameters parameters (*plugin);

    for (const auto& setting : arguments.settings)
    {
        auto* parameter = parameters.find (setting.id);

        if (parameter == nullptr)
            return fail ("unknown parameter ID '" + juce::String (setting.id) +
                         "'; this plug-in has: " + parameters.describeAll ());

        parameter->setValue ((float) setting.value);
        out << "set:      " << setting.id << " = " << setting.value << " ("
            << parameter->getText ((float) setting.value, 64) << ")\n";
    }

    // Runs whole blocks of silence until at least preRollSeconds worth of samples have passed;
    // with 1000 samples and blocks of 512, that is two blocks, or 1024 samples.
    for (int done = 0; done < (int) (preRollSeconds * sampleRate); done += blockSize)
    {
        buffer.clear ();
        plugin->processBlock (buffer, midi);
    }

    // Latency changes reach the host through the message loop.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (100);
    // The latency is read once here and used for the whole render; a change during the render only
    // brings a warning at the end.
    const int latency = plugin->getLatencySamples ();
    out << "latency:  " << latency << " samples" << (latency > 0 ? " (trimmed from the start)" : "") << "\n";

    // The output takes its name only when complete; an interruption removes it.
    juce::TemporaryFile temporary (outputFile, juce::TemporaryFile::useHiddenFile);
    // Declared after temporary, so it is destroyed first and disarms before temporary goes away.
    const InterruptCleanup cleanup (temporary.getFile ());
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (std::unique_ptr<juce::OutputStream> stream = temporary.getFile ().createOutputStream ())
        writer = createWriter (outputFile, stream, sampleRate, fileChannels);

    if (writer == nullptr)
        return fail ("cannot write " + outputFile.getFullPathName ());

    const juce::int64 length = input->getLengthInSamples ();
    // The latency extra samples push the input's last sample out of the plug-in; readNext feeds
    // zeros for them.
    const juce::int64 toProcess = length + latency;
    juce::int64 processed = 0, written = 0;
    LevelStats stats;
    juce::AudioBuffer<float> fileBlock (fileChannels, blockSize);
    // The progress display is enabled only for inputs longer than progressThresholdSeconds.
    ProgressMeter progress (err, errIsTerminal, toProcess, (double) length / sampleRate > progressThresholdSeconds);

    while (processed < toProcess)
    {
        // Every block is blockSize long except the last, which takes what is left of toProcess.
        const int numSamples = (int) juce::jmin ((juce::int64) blockSize, toProcess - processed);

        if (!input->readNext (fileBlock, numSamples))
            return fail ("reading the input failed at sample " + juce::String (processed));

        // Shrinks the buffer to the last block's size without reallocating, so the plug-in sees
        // the exact sample count.
        buffer.setSize (pluginChannels, numSamples, false, false, true);
        for (int channel = 0; channel < pluginChannels; ++channel)
            buffer.copyFrom (channel, 0, fileBlock, juce::jmin (channel, fileChannels - 1), 0, numSamples);

        plugin->processBlock (buffer, midi);

        if (pluginChannels > fileChannels)
        {
            // The stereo output is averaged back to mono: (left + right) × 0.5.
            fileBlock.copyFrom (0, 0, buffer, 0, 0, numSamples);
            fileBlock.addFrom (0, 0, buffer, 1, 0, numSamples);
            fileBlock.applyGain (0, 0, numSamples, 0.5f);
        }
        else
        {
            for (int channel = 0; channel < fileChannels; ++channel)
                fileBlock.copyFrom (channel, 0, buffer, channel, 0, numSamples);
        }

        // The first `latency` processed samples come before the input's first.
        const int skip =
            (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, (juce::int64) latency - processed);
        // keep also stops at length. With latency 64, blocks of 512 and length 1000, toProcess is
        // 1064: the first block skips 64 and keeps 448, the second keeps 512, and the last block
        // of 40 keeps 40, for 1000 written.
        const int keep = (int) juce::jmin ((juce::int64) (numSamples - skip), length - written);

        if (keep > 0)
        {
            // Statistics cover only the samples that are written.
            stats.add (fileBlock, skip, keep);

            if (!writer->writeFromAudioSampleBuffer (fileBlock, skip, keep))
                return fail ("writing " + outputFile.getFullPathName () + " failed");

            written += keep;
        }

        processed += numSamples;
        progress.update (processed);
    }

    progress.finish ();

    if (saveStateFile != juce::File ())
    {
        // Taken after the render, so the saved state is the plug-in's state once rendering has
        // finished.
        const auto chunk = chunkOf (*plugin);

        if (!chunk || !saveStateFile.replaceWithData (chunk->getData (), chunk->getSize ()))
            return fail ("cannot write the state to " + saveStateFile.getFullPathName ());
    }

    plugin->releaseResources ();
    // Resetting the writer finishes and closes the temporary file before it is moved over the
    // output.
    writer.reset ();

    if (!temporary.overwriteTargetFileWithTemporary ())
        return fail ("cannot write " + outputFile.getFullPathName ());

    out << "output:   " << outputFile.getFullPathName () << " (" << formatText (outputFile) << ", " << sampleRate
        << " Hz, " << channelText (fileChannels) << ", " << written << " samples)\n";
    out << "peak:     " << stats.peakText () << "\n";
    out << "rms:      " << stats.rmsText () << "\n";

    if (saveStateFile != juce::File ())
        out << "state:    saved to " << saveStateFile.getFullPathName () << "\n";

    if (stats.peak > 1.0f && !outputFile.hasFileExtension (".wav"))
        err << "scorchbox-render: warning: the output peaks at " << stats.peakText ()
            << "; the 24-bit file clips it at full scale (a .wav output keeps it)\n";

    // Compares with the latency read before the render, by which the output was trimmed.
    if (plugin->getLatencySamples () != latency)
        err << "scorchbox-render: warning: the plug-in changed its latency to " << plugin->getLatencySamples ()
            << " samples during the render\n";

    // Checked last: the output has already been written and moved into place, but the exit code
    // reports failure.
    if (stats.nonFinite > 0)
        return fail ("the plug-in produced " + juce::String (stats.nonFinite) + " non-finite samples");

    return succeeded;
}
} // namespace korvinate
