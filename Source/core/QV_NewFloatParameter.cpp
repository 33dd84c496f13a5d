/*
 * Implements a host-visible float parameter that keeps its normalised 0..1 value in an atomic and
 * converts to and from a NormalisableRange on demand. Every setValue raises the owning processor's
 * parameters-changed flag, which the processor's block update consumes. Text for the host is built
 * from the parameter ID: the switch parameters show On or Off, MODS shows the circuit the signal
 * chain is using, and every other parameter shows its range value with one decimal and its unit.
 */
#include "core/QV_NewFloatParameter.h"

#include "core/ScorchboxAudioProcessor.h"
#include "storage/XmlReading.h"

#include <cmath>

// The ID carries version hint 1. The default is kept in range units and converted only when
// getDefaultValue is asked.
QV_NewFloatParameter::QV_NewFloatParameter (ScorchboxAudioProcessor& owner, const juce::String& parameterID,
                                            const juce::String& parameterName,
                                            juce::NormalisableRange<float> valueRange, const juce::String& unitLabel,
                                            float defaultInRangeUnits) :
    juce::AudioProcessorParameterWithID (juce::ParameterID{ parameterID, 1 }, parameterName),
    range (std::move (valueRange)),
    processor (owner),
    defaultValue (defaultInRangeUnits),
    nameCopy (parameterName),
    labelCopy (unitLabel)
{
}

float QV_NewFloatParameter::getValue () const
{
    return value.load (std::memory_order_relaxed);
}

void QV_NewFloatParameter::setValue (float newValue)
{
    // Value first, flag second: the audio thread that sees the flag also sees the value.
    value.store (newValue, std::memory_order_relaxed);
    processor.markParametersChanged ();
}

float QV_NewFloatParameter::getDefaultValue () const
{
    // Worked example: GAIN (0..100, default 50) gives 0.5, and IGAIN (-24..24, default 0) also
    // gives 0.5.
    return convertToNormalised (defaultValue);
}

juce::String QV_NewFloatParameter::getName (int) const
{
    return nameCopy;
}

juce::String QV_NewFloatParameter::getLabel () const
{
    return {};
}

juce::String QV_NewFloatParameter::getText (float normalisedValue, int) const
{
    // Any non-zero normalised value reads as On, so a host sending 0.3 for POWER sees On.
    if (paramID == "HQ" || paramID == "POWER" || paramID == "DBYPASS")
        return normalisedValue != 0.0f ? "On" : "Off";

    // Ignores normalisedValue: it names the circuit the chain last applied, not the one the passed
    // value would select.
    if (paramID == "MODS")
        return processor.getCurrentCircuitName ();

    // Worked example: GAIN at 0.25 gives 25 in range units, shown as "25.0 %".
    return juce::String (convertToRangeUnits (normalisedValue), 1) + " " + labelCopy;
}

float QV_NewFloatParameter::getValueForText (const juce::String& text) const
{
    // Hosts pass whatever the user typed: an overlong exponent must not
    // overflow the reader, and "nan" counts as text without a number.
    const auto typed = korvinate::readDouble (text);
    // Typed values are clamped, so "100" for IGAIN (-24..24) becomes 1.0 and "nan" becomes 0 dB,
    // which is 0.5.
    return convertToNormalised (std::isnan (typed) ? 0.0f : (float) typed);
}

float QV_NewFloatParameter::getValueInRangeUnits () const
{
    return convertToRangeUnits (getValue ());
}

float QV_NewFloatParameter::convertToRangeUnits (float normalisedValue) const
{
    // Clamping first keeps out-of-range normalised input inside the range's ends.
    return range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue));
}

float QV_NewFloatParameter::convertToNormalised (float valueInRangeUnits) const
{
    return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (valueInRangeUnits));
}
