// The built scorchbox-render on the built VST3: presets and states go into the
// hosted plug-in and come back out of it in the state it saves.

#include "HostedState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
const char* const parameterAttributes[] = { "Power",     "Gain",       "Bass", "Mid", "Treble",    "Volume",
                                            "InputGain", "OutputGain", "Mix",  "HQ",  "NoiseGate", "CircuitType" };

struct RenderRun
{
    int exitCode = -1;
    juce::String output;
};

class RenderEndToEnd : public ::testing::Test
{
protected:
    juce::TemporaryFile scratch{ "scorchbox-render-run" };
    juce::File folder = scratch.getFile ();
    juce::File input = folder.getChildFile ("input.wav");
    // Power on, high gain, Modern circuit: far from every default.
    juce::File preset = juce::File (SCORCHBOX_FACTORY_PRESETS_DIR).getChildFile ("Hi Gain/Modern Chug.kvp");

    void SetUp () override
    {
        ASSERT_TRUE (folder.createDirectory ().wasOk ());
        ASSERT_TRUE (preset.existsAsFile ());
        writeInput ();
    }

    void TearDown () override { folder.deleteRecursively (); }

    // A fifth of a second of a 220 Hz sine, mono, 44.1 kHz.
    void writeInput () const
    {
        constexpr double rate = 44100.0;
        juce::AudioBuffer<float> sine (1, (int) (rate / 5));

        for (int i = 0; i < sine.getNumSamples (); ++i)
            sine.setSample (0, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));

        auto stream = input.createOutputStream ();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat ().createWriterFor (stream.get (), rate, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release ();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples ()));
    }

    RenderRun render (const juce::StringArray& options) const
    {
        juce::StringArray arguments{ SCORCHBOX_RENDER_TOOL, "--plugin", SCORCHBOX_BUILT_VST3 };
        arguments.addArray (options);
        juce::ChildProcess process;
        RenderRun run;

        if (!process.start (arguments))
            return run;

        run.output = process.readAllProcessOutput ();
        process.waitForProcessToFinish (60000);
        run.exitCode = (int) process.getExitCode ();
        return run;
    }

    // The Scorchbox_Preset element of a saved state file.
    static std::unique_ptr<juce::XmlElement> savedElement (const juce::File& file)
    {
        juce::MemoryBlock chunk;
        EXPECT_TRUE (file.loadFileAsData (chunk)) << file.getFullPathName ();
        return korvinate::hostedstate::presetElementOf (chunk);
    }

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName (); }
};
} // namespace

TEST_F (RenderEndToEnd, ThePresetIsWhatThePluginRendersWithAndSaves)
{
    const auto run = render ({ input.getFullPathName (), "-o", path ("out.wav"), "--preset", preset.getFullPathName (),
                               "--save-state", path ("saved.state") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("preset:   " + preset.getFullPathName ())) << run.output;

    std::unique_ptr<juce::AudioFormatReader> output (
        juce::WavAudioFormat ().createReaderFor (juce::File (path ("out.wav")).createInputStream ().release (), true));
    ASSERT_NE (output, nullptr);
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
    EXPECT_EQ (saved->getDoubleAttribute ("isHQ", -1.0), 0.0);
}

TEST_F (RenderEndToEnd, SavedStatesRestoreAndPresetsLeaveHqAlone)
{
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
    EXPECT_TRUE (aBytes == bBytes);

    // A preset on top takes every control from the file but keeps HQ on.
    const auto withPreset = render ({ input.getFullPathName (), "-o", path ("c.wav"), "--state", path ("a.state"),
                                      "--preset", preset.getFullPathName (), "--save-state", path ("c.state") });
    ASSERT_EQ (withPreset.exitCode, 0) << withPreset.output;
    const auto c = savedElement (juce::File (path ("c.state")));
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->getDoubleAttribute ("Gain"), juce::parseXML (preset)->getDoubleAttribute ("Gain"));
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
    ASSERT_TRUE (juce::File (path ("cut.state")).replaceWithData (chunk.getData (), chunk.getSize () / 2));
    ASSERT_TRUE (juce::File (path ("text.state")).replaceWithText ("GAIN=0.8\n"));
    juce::MemoryBlock noise (512);
    juce::Random (14).fillBitsRandomly (noise.getData (), noise.getSize ());
    ASSERT_TRUE (juce::File (path ("noise.state")).replaceWithData (noise.getData (), noise.getSize ()));

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };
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
        arguments.addArray ({ input.getFullPathName (), "-o", path ("out.wav") });
        const auto run = render (arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }
}
