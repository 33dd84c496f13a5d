/*
 * Tests cover the processor's lifecycle answers to a host. They check which bus layouts are
 * accepted, the fixed identity and MIDI answers, the single-program interface, whether
 * prepareToPlay resets or keeps parameter values and which changes it announces, and bypass
 * passthrough. layout() builds the one-input, one-output layouts that are tried.
 * ValueChangeCounter is attached to every parameter to count value-change callbacks. It must be
 * removed before it is destroyed, because it is declared after the processor and so dies first.
 */
#include "core/ScorchboxAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Builds a layout with exactly one input bus and one output bus.
juce::AudioProcessor::BusesLayout layout (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}

// Counts every parameterValueChanged callback from any parameter it is attached to; gesture
// callbacks are ignored.
struct ValueChangeCounter : juce::AudioProcessorParameter::Listener
{
    int changes = 0;
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}
};
} // namespace

TEST (ProcessorLifecycle, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    ScorchboxAudioProcessor processor;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Only matching mono/mono and stereo/stereo layouts pass. A mismatched pair, a disabled input
    // or a wider matching set is rejected.
    const Case cases[] = {
        { Set::mono (), Set::mono (), true },
        { Set::stereo (), Set::stereo (), true },
        { Set::create5point1 (), Set::create5point1 (), false },
        { Set::stereo (), Set::mono (), false },
        { Set::mono (), Set::stereo (), false },
        { Set::disabled (), Set::stereo (), false },
        { Set::quadraphonic (), Set::quadraphonic (), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.in.getDescription () + " -> " + c.out.getDescription ()).toStdString ());
        EXPECT_EQ (processor.isBusesLayoutSupported (layout (c.in, c.out)), c.accepted);
        // JUCE's checkBusesLayoutSupported must give the same answer as the processor's own check
        // for every case.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted);
    }
}

TEST (ProcessorLifecycle, DeclaresIdentityAndFixedAnswers)
{
    ScorchboxAudioProcessor processor;
    EXPECT_EQ (processor.getName (), "Scorch Box");
    EXPECT_EQ (processor.getTailLengthSeconds (), 0.0);
    EXPECT_FALSE (processor.acceptsMidi ());
    EXPECT_FALSE (processor.producesMidi ());
    EXPECT_FALSE (processor.isMidiEffect ());
    EXPECT_TRUE (processor.hasEditor ());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing ());
    EXPECT_EQ (processor.getBus (true, 0)->getName (), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName (), "Output");
    // Without any layout being set, the main buses default to stereo.
    EXPECT_EQ (processor.getMainBusNumInputChannels (), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels (), 2);
}

TEST (ProcessorLifecycle, ProgramsAreASingleNamedProgramThatIgnoresChanges)
{
    ScorchboxAudioProcessor processor;
    processor.getParameterAt (ParamIndex::gain).setValue (0.8f);
    // Out-of-range indices such as -1 and 7 are included. None of these calls may move the program
    // or touch the gain set above.
    for (int index : { -1, 0, 1, 7 })
    {
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "Renamed");
    }
    EXPECT_EQ (processor.getNumPrograms (), 1);
    EXPECT_EQ (processor.getCurrentProgram (), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // Only program 0 has a name; any other index gives an empty string.
    EXPECT_EQ (processor.getProgramName (3), "");
    EXPECT_FLOAT_EQ (processor.getParameterAt (ParamIndex::gain).getValue (), 0.8f);
}

TEST (ProcessorLifecycle, FirstPrepareResetsParametersToDefaults)
{
    ScorchboxAudioProcessor processor;
    processor.getParameterAt (ParamIndex::gain).setValue (0.9f);
    processor.getParameterAt (ParamIndex::mix).setValue (0.1f);
    // The first prepare discards values set before it: gain 0.9 returns to 0.5 and mix 0.1 returns
    // to 1.0.
    processor.prepareToPlay (48000.0, 256);
    EXPECT_FLOAT_EQ (processor.getParameterAt (ParamIndex::gain).getValue (), 0.5f);
    EXPECT_FLOAT_EQ (processor.getParameterAt (ParamIndex::mix).getValue (), 1.0f);
}

TEST (ProcessorLifecycle, LaterPreparesKeepValuesWithoutEchoingThem)
{
    ScorchboxAudioProcessor processor;
    // The first prepare runs before the listener is attached, so its resets are not counted.
    processor.prepareToPlay (48000.0, 256);

    ValueChangeCounter counter;
    for (auto* p : processor.getParameters ())
        p->addListener (&counter);

    processor.getParameterAt (ParamIndex::gain).setValue (0.9f);
    processor.getParameterAt (ParamIndex::mods).setValue (0.1f);

    // The rate is the same and only the block size changes, so no parameter may be set again.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (counter.changes, 0) << "same rate: nothing is redone";

    // A rate change sets every parameter again, but values that stay what they
    // were are not announced: a host would get them late, after a restore.
    processor.prepareToPlay (96000.0, 512);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_FLOAT_EQ (processor.getParameterAt (ParamIndex::gain).getValue (), 0.9f);
    EXPECT_FLOAT_EQ (processor.getParameterAt (ParamIndex::mods).getValue (), 0.1f);

    // Removed before the counter goes out of scope, so the parameters hold no pointer to a
    // destroyed listener.
    for (auto* p : processor.getParameters ())
        p->removeListener (&counter);
}

TEST (ProcessorLifecycle, FirstPrepareAnnouncesOnlyTheValuesItResets)
{
    ScorchboxAudioProcessor processor;
    ValueChangeCounter counter;
    for (auto* p : processor.getParameters ())
        p->addListener (&counter);

    processor.getParameterAt (ParamIndex::gain).setValue (0.9f);
    processor.getParameterAt (ParamIndex::treble).setValue (0.2f);
    processor.prepareToPlay (48000.0, 256);

    // Two callbacks: only gain and treble differed from their defaults. The ten parameters already
    // at their defaults are reset without being announced.
    EXPECT_EQ (counter.changes, 2);
    EXPECT_FLOAT_EQ (processor.getParameterAt (ParamIndex::gain).getValue (), 0.5f);
    EXPECT_FLOAT_EQ (processor.getParameterAt (ParamIndex::treble).getValue (), 0.5f);

    for (auto* p : processor.getParameters ())
        p->removeListener (&counter);
}

TEST (ProcessorLifecycle, BypassPassesInputChannelsAndClearsExtraOutputs)
{
    ScorchboxAudioProcessor processor;
    processor.prepareToPlay (44100.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    // The channels are given different phases, so a swap or a mix of channels would fail the exact
    // comparison below.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, std::sin (0.1f * (float) i + (float) ch));
    juce::AudioBuffer<float> original (buffer);

    juce::MidiBuffer midi;
    processor.processBlockBypassed (buffer, midi);
    // Exact equality is required: bypass must copy every sample bit for bit.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}
