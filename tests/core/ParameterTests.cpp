/*
 * Tests check the processor's twelve parameters as a host sees them. They cover order, IDs, names
 * and defaults, the text shown for a normalised value, the parsing of typed text back into a
 * value, and how out-of-range values are stored. Each test gets a fresh processor from the
 * fixture. param() reaches a parameter through getParameterAt by its ParamIndex. The
 * expectedParameters table drives both the listing test and the round-trip test, so a parameter
 * that is added or re-indexed must be changed there as well.
 */
#include "core/ScorchboxAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct ParameterTest : ::testing::Test
{
    ScorchboxAudioProcessor processor;
    // Returns a reference owned by the fixture's processor, so it is valid only for the length of
    // one test.
    QV_NewFloatParameter& param (int index) { return processor.getParameterAt (index); }
};

struct ExpectedParameter
{
    int index;
    const char* id;
    const char* name;
    float defaultNormalised;
};

// Each row is looked up at list[index], so row order does not matter. Defaults are normalised
// values in 0..1.
const ExpectedParameter expectedParameters[] = {
    { ParamIndex::power, "POWER", "Power", 1.0f },
    { ParamIndex::gain, "GAIN", "Gain", 0.5f },
    { ParamIndex::bass, "BASS", "Bass", 0.5f },
    { ParamIndex::mid, "MID", "Mid", 0.5f },
    { ParamIndex::treble, "TREB", "Treble", 0.5f },
    { ParamIndex::volume, "VOL", "Volume", 0.5f },
    { ParamIndex::inputGain, "IGAIN", "Input Gain", 0.5f },
    { ParamIndex::outputGain, "OGAIN", "Output Gain", 0.5f },
    { ParamIndex::mix, "MIX", "Mix", 1.0f },
    { ParamIndex::hq, "HQ", "HQ", 0.0f },
    { ParamIndex::gate, "GATE", "Noise Gate", 0.0f },
    { ParamIndex::mods, "MODS", "Circuit Type", 0.0f },
};
} // namespace

TEST_F (ParameterTest, ListHasTwelveParametersInFixedOrderWithDefaults)
{
    const auto& list = processor.getParameters ();
    // The count must be exactly twelve, so the twelve table rows cover every parameter.
    ASSERT_EQ (list.size (), 12);

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        auto* p = dynamic_cast<QV_NewFloatParameter*> (list[expected.index]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, expected.id);
        // A maximum length of 3 is passed, yet the full name, such as "Input Gain", is expected
        // back.
        EXPECT_EQ (p->getName (3), expected.name) << "the length limit is ignored";
        EXPECT_EQ (p->getLabel (), "");
        EXPECT_FLOAT_EQ (p->getDefaultValue (), expected.defaultNormalised);
        // Checked before any prepareToPlay, so the construction alone must have applied the
        // defaults.
        EXPECT_FLOAT_EQ (p->getValue (), expected.defaultNormalised) << "constructor applies the defaults";
        EXPECT_FALSE (p->isMetaParameter ());
        // Even the switches and the circuit type report themselves to hosts as continuous, with
        // JUCE's default step count.
        EXPECT_FALSE (p->isDiscrete ());
        EXPECT_FALSE (p->isBoolean ());
        EXPECT_EQ (p->getNumSteps (), juce::AudioProcessor::getDefaultNumParameterSteps ());
    }
}

TEST_F (ParameterTest, TextOfContinuousParametersHasOneDecimalAndTheUnit)
{
    struct Case
    {
        int index;
        float normalised;
        const char* text;
    };
    // The text follows the range. Input gain spans -24..24 dB, so 0.25 gives -24 + 0.25 * 48 =
    // -12.0 dB. Normalised values outside 0..1 are clamped first, so bass at 2.0 reads 100.0 % and
    // treble at -1.0 reads 0.0 %.
    const Case cases[] = {
        { ParamIndex::gain, 0.5f, "50.0 %" },         { ParamIndex::inputGain, 0.25f, "-12.0 dB" },
        { ParamIndex::mix, 1.0f, "100.0 %" },         { ParamIndex::outputGain, 1.0f, "24.0 dB" },
        { ParamIndex::outputGain, 0.0f, "-24.0 dB" }, { ParamIndex::gate, 0.123f, "12.3 %" },
        { ParamIndex::bass, 2.0f, "100.0 %" },        { ParamIndex::treble, -1.0f, "0.0 %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (param (c.index).getText (c.normalised, 100), c.text) << c.index << " at " << c.normalised;
}

TEST_F (ParameterTest, SwitchTextsAreOnForAnythingButExactZero)
{
    // Only an exact 0 reads "Off"; 0.01 and even -0.5 read "On".
    for (int index : { (int) ParamIndex::power, (int) ParamIndex::hq })
    {
        EXPECT_EQ (param (index).getText (0.0f, 100), "Off");
        EXPECT_EQ (param (index).getText (0.01f, 100), "On");
        EXPECT_EQ (param (index).getText (1.0f, 100), "On");
        EXPECT_EQ (param (index).getText (-0.5f, 100), "On");
    }
}

TEST_F (ParameterTest, CircuitTypeTextNamesTheActiveCircuitWhateverTheArgument)
{
    // The argument is ignored. A fresh processor's active circuit is named "Default".
    for (float p : { 0.0f, 0.5f, 1.0f })
        EXPECT_EQ (param (ParamIndex::mods).getText (p, 100), "Default");
}

TEST_F (ParameterTest, TextToValueReadsLeadingNumberAndClamps)
{
    struct Case
    {
        int index;
        const char* text;
        float expected;
    };
    // The leading number is read in range units and then clamped. "12" on gain gives 12 / 100 =
    // 0.12. "12 dB" on input gain gives (12 + 24) / 48 = 0.75. Text with no leading number, such
    // as "On", gives 0. Exponents that overflow land at the matching end of the range.
    const Case cases[] = {
        { ParamIndex::gain, "12", 0.12f },
        { ParamIndex::inputGain, "-24", 0.0f },
        { ParamIndex::inputGain, "12 dB", 0.75f },
        { ParamIndex::gain, "300", 1.0f },
        { ParamIndex::gain, "-5", 0.0f },
        { ParamIndex::gain, "On", 0.0f },
        { ParamIndex::mods, "23", 1.0f },
        { ParamIndex::gain, "", 0.0f },
        // Typed by a user: no number, or numbers beyond any range.
        { ParamIndex::gain, "nan", 0.0f },
        { ParamIndex::gain, "inf", 1.0f },
        { ParamIndex::gain, "-inf", 0.0f },
        { ParamIndex::gain, "1e99999999999", 1.0f },
        { ParamIndex::gain, "5e-99999999999", 0.0f },
        { ParamIndex::outputGain, "-1e400", 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (param (c.index).getValueForText (c.text), c.expected) << c.text;
}

TEST_F (ParameterTest, SetValueStoresOutOfRangeValuesUnchangedButConversionsClamp)
{
    auto& gain = param (ParamIndex::gain);
    // setValue keeps 1.5 as it is, but getValueInRangeUnits clamps it to the top of gain's 0..100
    // range.
    gain.setValue (1.5f);
    EXPECT_EQ (gain.getValue (), 1.5f);
    EXPECT_FLOAT_EQ (gain.getValueInRangeUnits (), 100.0f);
    gain.setValue (-0.25f);
    EXPECT_EQ (gain.getValue (), -0.25f);
    EXPECT_FLOAT_EQ (gain.getValueInRangeUnits (), 0.0f);
}

TEST_F (ParameterTest, TextAndValueRoundTripThroughTheHostInterface)
{
    for (const auto& expected : expectedParameters)
    {
        // These three show On/Off or a circuit name, which does not parse back into the same
        // value.
        if (juce::StringArray{ "POWER", "HQ", "MODS" }.contains (expected.id))
            continue;
        auto& p = param (expected.index);
        // The text carries one decimal, so 1e-3 allows for rounding. The chosen values land on
        // that grid, for example 0.3 of the 48 dB range is -9.6 dB.
        for (float v : { 0.0f, 0.3f, 0.5f, 1.0f })
            EXPECT_NEAR (p.getValueForText (p.getText (v, 100)), v, 1.0e-3f) << expected.id;
    }
}
