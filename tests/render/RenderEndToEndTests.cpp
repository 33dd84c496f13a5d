// The built scorchbox-render on the built VST3: presets and states go into the
// hosted plug-in and come back out of it in the state it saves.

#include "HostedState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// Names the XML attributes of the preset's controls; the first test checks that each saved value
// equals the one in the preset file.
const char* const parameterAttributes[] = { "Power",     "Gain",       "Bass", "Mid", "Treble",    "Volume",
                                            "InputGain", "OutputGain", "Mix",  "HQ",  "NoiseGate", "CircuitType" };

struct RenderRun
{
    // Stays at -1 when the process could not be started.
    int exitCode = -1;
    juce::String output;
};

class RenderEndToEnd : public ::testing::Test
{
protected:
    // The TemporaryFile only supplies a unique path. SetUp creates a folder there and TearDown
    // deletes it with everything inside.
    juce::TemporaryFile scratch{ "scorchbox-render-run" };
    juce::File folder = scratch.getFile ();
    juce::File input = folder.getChildFile ("input.wav");
    // Power on, high gain, Modern circuit: far from every default.
    juce::File preset = juce::File (SCORCHBOX_FACTORY_PRESETS_DIR).getChildFile ("Hi Gain/Modern Chug.kvp");

    void SetUp () override
    {
        ASSERT_TRUE (folder.createDirectory ().wasOk ());
        // Several tests compare against this factory preset from the source tree, so it must exist
        // before any run.
        ASSERT_TRUE (preset.existsAsFile ());
        writeInput ();
    }

    void TearDown () override { folder.deleteRecursively (); }

    // A fifth of a second of a 220 Hz sine, mono, 44.1 kHz (or as long as asked).
    void writeInput (double seconds = 0.2) const
    {
        constexpr double rate = 44100.0;
        // The sample count is rate × seconds, so 0.2 s gives 8820 frames, the length that the
        // output checks write as 44100 / 5.
        juce::AudioBuffer<float> sine (1, (int) (rate * seconds));

        for (int i = 0; i < sine.getNumSamples (); ++i)
            sine.setSample (0, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));

        // A FileOutputStream writes after any existing content, so a rewrite with another length
        // first removes the old file.
        input.deleteFile ();
        auto stream = input.createOutputStream ();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat ().createWriterFor (stream.get (), rate, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer now owns the stream and deletes it, so the unique_ptr gives the stream up
        // only once the writer exists. If creation failed, the stream is still freed by its own
        // pointer.
        stream.release ();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples ()));
    }

    static juce::StringArray commandLine (const juce::StringArray& options)
    {
        // Every run hosts the freshly built VST3 named at build time, so the tests exercise the
        // plug-in built with this tool.
        juce::StringArray arguments{ SCORCHBOX_RENDER_TOOL, "--plugin", SCORCHBOX_BUILT_VST3 };
        arguments.addArray (options);
        return arguments;
    }

    RenderRun render (const juce::StringArray& options) const
    {
        const auto arguments = commandLine (options);
        juce::ChildProcess process;
        RenderRun run;

        // A failed start returns exitCode -1, which every exit-code check then reports.
        if (!process.start (arguments))
            return run;

        // Reads the output to its end before waiting, and waits for at most 60 seconds.
        run.output = process.readAllProcessOutput ();
        process.waitForProcessToFinish (60000);
        run.exitCode = (int) process.getExitCode ();
        return run;
    }

    // The Scorchbox_Preset element of a saved state file.
    static std::unique_ptr<juce::XmlElement> savedElement (const juce::File& file)
    {
        juce::MemoryBlock chunk;
        // EXPECT rather than ASSERT, because this function returns a value. A failed read leaves
        // the chunk empty, and presetElementOf then returns null, which the caller asserts on.
        EXPECT_TRUE (file.loadFileAsData (chunk)) << file.getFullPathName ();
        return korvinate::hostedstate::presetElementOf (chunk);
    }

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName (); }

    static std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats ();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }
};
} // namespace

TEST_F (RenderEndToEnd, ThePresetIsWhatThePluginRendersWithAndSaves)
{
    // Renders with the factory preset and saves the state the plug-in ends with, so the test can
    // check the preset's values in that saved state.
    const auto run = render ({ input.getFullPathName (), "-o", path ("out.wav"), "--preset", preset.getFullPathName (),
                               "--save-state", path ("saved.state") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("preset:   " + preset.getFullPathName ())) << run.output;

    std::unique_ptr<juce::AudioFormatReader> output (
        juce::WavAudioFormat ().createReaderFor (juce::File (path ("out.wav")).createInputStream ().release (), true));
    ASSERT_NE (output, nullptr);
    // 44100 / 5 = 8820 frames, the same length as the input.
    EXPECT_EQ (output->lengthInSamples, 44100 / 5);

    const auto presetXml = juce::parseXML (preset);
    const auto saved = savedElement (juce::File (path ("saved.state")));
    ASSERT_NE (presetXml, nullptr);
    ASSERT_NE (saved, nullptr) << run.output;

    EXPECT_EQ (saved->getStringAttribute ("presetName"), "Modern Chug");
    for (const auto* attribute : parameterAttributes)
    {
        SCOPED_TRACE (attribute);
        EXPECT_EQ (saved->getDoubleAttribute (attribute), presetXml->getDoubleAttribute (attribute));
    }
    // The design editor size, HQ off as it was.
    EXPECT_EQ (saved->getIntAttribute ("newCurrentWidth"), 700);
    // The default of -1 tells a missing isHQ apart from a saved 0.0.
    EXPECT_EQ (saved->getDoubleAttribute ("isHQ", -1.0), 0.0);
}

TEST_F (RenderEndToEnd, SavedStatesRestoreAndPresetsLeaveHqAlone)
{
    // MODS=0.0434782609 is 1/23, which rounds to circuit 1 (Bright). So CircuitType must be saved
    // as 1.
    const auto first = render ({ input.getFullPathName (), "-o", path ("a.wav"), "--set", "HQ=1", "--set", "GAIN=0.25",
                                 "--set", "MODS=0.0434782609", "--save-state", path ("a.state") });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    const auto a = savedElement (juce::File (path ("a.state")));
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->getDoubleAttribute ("Gain"), 0.25);
    EXPECT_EQ (a->getIntAttribute ("CircuitType"), 1);
    EXPECT_EQ (a->getDoubleAttribute ("isHQ"), 1.0);

    // Restored as it is, the state saves back to the same bytes.
    const auto again = render ({ input.getFullPathName (), "-o", path ("b.wav"), "--state", path ("a.state"),
                                 "--save-state", path ("b.state") });
    ASSERT_EQ (again.exitCode, 0) << again.output;
    juce::MemoryBlock aBytes, bBytes;
    ASSERT_TRUE (juce::File (path ("a.state")).loadFileAsData (aBytes));
    ASSERT_TRUE (juce::File (path ("b.state")).loadFileAsData (bBytes));
    // Restoring and saving again without changes must give a byte-for-byte copy of the first
    // state.
    EXPECT_TRUE (aBytes == bBytes);

    // A preset on top takes every control from the file but keeps HQ on.
    const auto withPreset = render ({ input.getFullPathName (), "-o", path ("c.wav"), "--state", path ("a.state"),
                                      "--preset", preset.getFullPathName (), "--save-state", path ("c.state") });
    ASSERT_EQ (withPreset.exitCode, 0) << withPreset.output;
    const auto c = savedElement (juce::File (path ("c.state")));
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->getDoubleAttribute ("Gain"), juce::parseXML (preset)->getDoubleAttribute ("Gain"));
    // CircuitType 3 is the preset's Modern circuit, replacing the state's 1. HQ and isHQ both stay
    // at 1.0 from the restored state.
    EXPECT_EQ (c->getIntAttribute ("CircuitType"), 3);
    EXPECT_EQ (c->getDoubleAttribute ("HQ"), 1.0);
    EXPECT_EQ (c->getDoubleAttribute ("isHQ"), 1.0);
}

TEST_F (RenderEndToEnd, FilesItCannotApplyEndTheRun)
{
    // States the plug-in would ignore in silence: a chunk cut short, text, noise.
    const auto good =
        render ({ input.getFullPathName (), "-o", path ("good.wav"), "--save-state", path ("good.state") });
    ASSERT_EQ (good.exitCode, 0) << good.output;
    juce::MemoryBlock chunk;
    ASSERT_TRUE (juce::File (path ("good.state")).loadFileAsData (chunk));
    // Writes only the first half of a state the renderer saved itself.
    ASSERT_TRUE (juce::File (path ("cut.state")).replaceWithData (chunk.getData (), chunk.getSize () / 2));
    ASSERT_TRUE (juce::File (path ("text.state")).replaceWithText ("GAIN=0.8\n"));
    juce::MemoryBlock noise (512);
    // The seed fixes the noise so that the run is the same every time.
    juce::Random (14).fillBitsRandomly (noise.getData (), noise.getSize ());
    ASSERT_TRUE (juce::File (path ("noise.state")).replaceWithData (noise.getData (), noise.getSize ()));

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };
    // Exit code 2 goes with messages that RenderArguments::parse also gives, such as an output
    // overwrite by the same name. Exit code 1 goes with failures found once files are read or
    // paths resolved.
    const Case cases[] = {
        { { "--preset", path ("missing.kvp") }, 1, "no preset file or preset named" },
        { { "--preset", input.getFullPathName () }, 1, "is not a Scorch Box preset" },
        { { "--state", path ("missing.state") }, 1, "cannot read" },
        { { "--state", path ("cut.state") }, 1, "cut short" },
        { { "--state", path ("text.state") }, 1, "is not a state" },
        { { "--state", path ("noise.state") }, 1, "is not a state" },
        { { "--save-state", path ("out.wav") }, 2, "would overwrite the output" },
        // The same file by another name is only found once the paths are resolved.
        { { "--save-state", folder.getFullPathName () + "/./out.wav" }, 1, "would overwrite" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        auto arguments = c.arguments;
        // Input and output are added after each case's own options, so every run renders the same
        // input to out.wav.
        arguments.addArray ({ input.getFullPathName (), "-o", path ("out.wav") });
        const auto run = render (arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }
}

TEST_F (RenderEndToEnd, PresetsAreFoundByPathBelowThePresetsFolderOrByName)
{
    // The presets folder of the scratch documents folder the tests run with.
    const auto presets = juce::File (juce::SystemStats::getEnvironmentVariable ("SCORCHBOX_DOCUMENTS_DIR", {}))
                             .getChildFile ("Korvinate/Presets/Scorch Box");
    const auto installed = presets.getChildFile ("Hi Gain/Modern Chug.kvp");
    ASSERT_TRUE (installed.getParentDirectory ().createDirectory ().wasOk ());
    ASSERT_TRUE (preset.copyFileTo (installed));

    // A preset is found as a path below the presets folder, with or without .kvp, or by file name
    // alone. As modern chug.kvp shows, the name matches without regard to case.
    for (const auto* name : { "Hi Gain/Modern Chug", "Hi Gain/Modern Chug.kvp", "Modern Chug", "modern chug.kvp" })
    {
        SCOPED_TRACE (name);
        const auto run = render ({ input.getFullPathName (), "-o", path ("out.wav"), "--preset", name });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("preset:   " + installed.getFullPathName ())) << run.output;
    }

    const auto missing = render ({ input.getFullPathName (), "-o", path ("out.wav"), "--preset", "Modern Chugg" });
    EXPECT_EQ (missing.exitCode, 1) << missing.output;
    // The message names the folder that was searched, so a user can see where presets are
    // expected.
    EXPECT_TRUE (missing.output.contains ("no preset file or preset named \"Modern Chugg\" (the presets folder is " +
                                          presets.getFullPathName ()))
        << missing.output;
    // Removes the installed copy so that later tests see the presets folder as before.
    presets.getChildFile ("Hi Gain").deleteRecursively ();
}

TEST_F (RenderEndToEnd, CircuitsByName)
{
    const char* const names[] = { "Default", "Bright", "Hi Gain", "Modern" };

    // The index k into names is the CircuitType that must be saved, from 0 for Default to 3 for
    // Modern.
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE (names[k]);
        const auto run = render ({ "--input", input.getFullPathName (), "-o", path ("out.wav"), "--circuit", names[k],
                                   "--save-state", path ("circuit.state") });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto saved = savedElement (juce::File (path ("circuit.state")));
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getIntAttribute ("CircuitType"), k);
    }
}

TEST_F (RenderEndToEnd, TheOutputFormatFollowsTheExtension)
{
    struct Case
    {
        const char* name;
        const char* format; // nullptr: refused
        int bits;
    };

    // WAV is written with 32 bits, which the loud case below shows keeps values above full scale.
    // FLAC and AIFF are written with 24 bits, and an upper-case .AIF is also AIFF.
    for (const auto& c :
         { Case{ "out.wav", "WAV file", 32 }, Case{ "out.flac", "FLAC file", 24 }, Case{ "out.aiff", "AIFF file", 24 },
           Case{ "out.AIF", "AIFF file", 24 }, Case{ "out.mp3", nullptr, 0 }, Case{ "out.ogg", nullptr, 0 } })
    {
        SCOPED_TRACE (c.name);
        const auto run = render ({ input.getFullPathName (), "-o", path (c.name) });
        const auto reader = readerFor (juce::File (path (c.name)));

        if (c.format == nullptr)
        {
            EXPECT_EQ (run.exitCode, 2) << run.output;
            EXPECT_TRUE (run.output.contains ("needs the extension")) << run.output;
            // A refused extension must leave no file behind.
            EXPECT_FALSE (juce::File (path (c.name)).exists ());
            continue;
        }

        ASSERT_EQ (run.exitCode, 0) << run.output;
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName (), c.format);
        EXPECT_EQ ((int) reader->bitsPerSample, c.bits);
        EXPECT_EQ (reader->lengthInSamples, 44100 / 5);
    }

    // +24 dB at the output: only the float WAV keeps what lies above full scale.
    for (const auto* name : { "loud.flac", "loud.wav" })
    {
        SCOPED_TRACE (name);
        // OGAIN=1 is the +24 dB output gain from the comment above, which drives the sine far past
        // full scale.
        const auto run = render ({ input.getFullPathName (), "-o", path (name), "--set", "OGAIN=1" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // The clipping warning must appear exactly for the FLAC file and never for the WAV file.
        EXPECT_EQ (run.output.contains ("clips it at full scale"), juce::String (name).endsWith (".flac"))
            << run.output;
    }
}

TEST_F (RenderEndToEnd, FoldersAreNeitherInputNorOutput)
{
    const auto taken = folder.getChildFile ("taken.wav");
    ASSERT_TRUE (taken.createDirectory ().wasOk ());

    // An output path that is a folder is refused, and the folder is left in place.
    const auto asOutput = render ({ input.getFullPathName (), "-o", taken.getFullPathName () });
    EXPECT_EQ (asOutput.exitCode, 1) << asOutput.output;
    EXPECT_TRUE (asOutput.output.contains ("is a folder")) << asOutput.output;
    EXPECT_TRUE (taken.isDirectory ());

    const auto asInput = render ({ taken.getFullPathName (), "-o", path ("out.wav") });
    EXPECT_EQ (asInput.exitCode, 1) << asInput.output;
    EXPECT_TRUE (asInput.output.contains (taken.getFullPathName () + " is a folder, not an audio file"))
        << asInput.output;
}

TEST_F (RenderEndToEnd, AWavCutShortIsRenderedForItsRealLengthWithAWarning)
{
    // 8820 frames of 24-bit mono announced; half of the data is left.
    juce::MemoryBlock whole;
    ASSERT_TRUE (input.loadFileAsData (whole));
    // 8820 frames × 3 bytes = 26460 data bytes. Dropping 13230 of them leaves 4410 frames, which
    // the warning and the output length must both report.
    const auto dataBytes = (size_t) (44100 / 5) * 3;
    ASSERT_TRUE (input.replaceWithData (whole.getData (), whole.getSize () - dataBytes / 2));

    const auto run = render ({ input.getFullPathName (), "-o", path ("out.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("cut short: its header announces 8820 samples, but it holds 4410")) << run.output;
    const auto reader = readerFor (juce::File (path ("out.wav")));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4410);
}

TEST_F (RenderEndToEnd, MessagesNameOnlyThePluginsOwnParametersAndTheVersion)
{
    const auto unknown = render ({ input.getFullPathName (), "-o", path ("out.wav"), "--set", "DRIVE=0.5" });
    EXPECT_EQ (unknown.exitCode, 1) << unknown.output;
    EXPECT_TRUE (unknown.output.contains ("GAIN (Gain)")) << unknown.output;
    EXPECT_TRUE (unknown.output.contains ("MODS (Circuit Type)")) << unknown.output;
    EXPECT_FALSE (unknown.output.contains ("Bypass")) << unknown.output;

    juce::ChildProcess version;
    ASSERT_TRUE (version.start (juce::StringArray{ SCORCHBOX_RENDER_TOOL, "--version" }));
    EXPECT_EQ (version.readAllProcessOutput (), "scorchbox-render 1.0.1\n");
    EXPECT_EQ (version.getExitCode (), 0u);
}

// Ctrl-C, SIGTERM or a closed terminal in the middle of a render leave no
// half-written file behind, and end the process as the signal does.
TEST_F (RenderEndToEnd, AnInterruptedRenderLeavesNoFileBehind)
{
    // A 120-second input with 16-sample blocks keeps the render busy long enough to be interrupted
    // while writing.
    writeInput (120.0);

    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (signalNumber);
        const auto arguments = commandLine ({ input.getFullPathName (), "-o", path ("long.wav"), "--block", "16" });
        std::vector<std::string> strings;
        for (const auto& argument : arguments)
            strings.push_back (argument.toStdString ());
        std::vector<char*> argv;
        for (auto& text : strings)
            argv.push_back (text.data ());
        argv.push_back (nullptr);

        pid_t child = 0;
        // posix_spawn gives the child's pid, which the test needs to send a chosen signal and to
        // read through waitpid how the child ended.
        ASSERT_EQ (posix_spawn (&child, argv[0], nullptr, nullptr, argv.data (), environ), 0);

        // Until the temporary file is there and growing.
        const auto deadline = juce::Time::getMillisecondCounter () + 30000;
        juce::Array<juce::File> partial;
        while (juce::Time::getMillisecondCounter () < deadline)
        {
            partial = folder.findChildFiles (juce::File::findFiles, false, "*long*");
            // Exactly one matching file of more than 100000 bytes means the render is under way.
            if (partial.size () == 1 && partial[0].getSize () > 100000)
                break;
            juce::Thread::sleep (5);
        }
        ASSERT_EQ (partial.size (), 1);
        // The file being written must have a temporary name, not the final long.wav.
        ASSERT_NE (partial[0].getFileName (), "long.wav");

        ::kill (child, signalNumber);
        int status = 0;
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        // The renderer must end by the signal itself rather than by exiting with a code.
        EXPECT_TRUE (WIFSIGNALED (status));
        if (WIFSIGNALED (status))
        {
            EXPECT_EQ (WTERMSIG (status), signalNumber);
        }

        // No file matching *long* may remain: the temporary file is gone and long.wav was never
        // made.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*long*").size (), 0);
    }
}

// The renderer is an offline tool: the plug-in it hosts makes no network
// request, not even a name lookup. A preloaded probe logs every attempt.
TEST_F (RenderEndToEnd, RendersWithoutAnyNetworkRequest)
{
    // The probe appends its lines to this file, which is named through SCORCHBOX_NETWORK_LOG.
    const auto log = folder.getChildFile ("network.log");
    // As on a machine without a desktop session.
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    ::unsetenv ("DISPLAY");
    ::setenv ("SCORCHBOX_NETWORK_LOG", log.getFullPathName ().toRawUTF8 (), 1);
    // Before whatever the test run preloads already.
    const auto preloaded = juce::SystemStats::getEnvironmentVariable ("LD_PRELOAD", {});
    ::setenv ("LD_PRELOAD", (juce::String (SCORCHBOX_NETWORK_PROBE) + " " + preloaded).trim ().toRawUTF8 (), 1);
    // A sanitizer build's runtime would otherwise insist on being loaded first.
    ::setenv ("ASAN_OPTIONS", "verify_asan_link_order=0", 0);
    const auto run =
        render ({ input.getFullPathName (), "-o", path ("out.wav"), "--preset", preset.getFullPathName () });
    // The environment is restored before any assertion can return, so later tests run without the
    // probe and with DISPLAY as before.
    if (preloaded.isNotEmpty ())
        ::setenv ("LD_PRELOAD", preloaded.toRawUTF8 (), 1);
    else
        ::unsetenv ("LD_PRELOAD");
    ::unsetenv ("SCORCHBOX_NETWORK_LOG");
    if (display.isNotEmpty ())
        ::setenv ("DISPLAY", display.toRawUTF8 (), 1);

    ASSERT_EQ (run.exitCode, 0) << run.output;
    ASSERT_TRUE (log.existsAsFile ()) << "the probe was not loaded";
    // Only the line from the probe's constructor may appear. A connect, sendto or name lookup
    // would have added a line after it.
    EXPECT_EQ (log.loadFileAsString (), "probe loaded\n");
}
