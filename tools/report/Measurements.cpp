/*
 * Runs the report's measurements, each on a fresh PedalRig set to a circuit and HQ: a steady tone
 * for its spectrum and level, the demo riff for its output level, and a decaying note through the
 * gate. Each builds its whole input, processes it in one call and measures only the part after a
 * settling stretch, lead-in or pluck. gateClosingSeconds compares two results of measureGate.
 */
#include "Measurements.h"

#include "PedalRig.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace korvinate
{
namespace
{
// A new rig for each measurement keeps state left by an earlier run out of the result.
std::unique_ptr<PedalRig> makeRig (double hostRate, PedalSetting pedal)
{
    auto rig = std::make_unique<PedalRig> (hostRate);
    rig->setCircuit (pedal.circuit);
    rig->setHQ (pedal.hq);
    return rig;
}

std::size_t samplesFor (double seconds, double rate)
{
    // Rounds to the nearest sample; for example, 0.01 s at 44100 Hz gives 441.
    return static_cast<std::size_t> (std::lround (seconds * rate));
}
} // namespace

ToneMeasurement measureTone (const MeasurementSetup& setup, PedalSetting pedal, float gain, double frequency)
{
    ToneMeasurement result;
    result.tone = coherentTone (frequency, setup.hostRate, setup.fftSize);

    auto rig = makeRig (setup.hostRate, pedal);
    rig->setParameter (ParamIndex::gain, gain);

    // The input is settle + fftSize samples long, and analysis uses only the last fftSize samples,
    // after the rig has had settle samples to reach a steady state.
    const auto settle = samplesFor (setup.settleSeconds, setup.hostRate);
    const auto input = sine (result.tone.frequency, setup.toneAmplitude, setup.hostRate, settle + setup.fftSize);
    const auto output = rig->process (input);

    const float* block = output.data () + settle;
    result.power = hannPowerSpectrum (block, setup.fftSize);
    result.analysis = analyseTone (result.power, result.tone.bin);
    result.outputRmsDb = toDb (rmsOf (block, setup.fftSize));
    return result;
}

LevelMeasurement measureRiffLevel (PedalSetting pedal, float inputRms)
{
    LevelMeasurement result;
    result.sampleRate = demoRiffSampleRate ();

    const auto riff = demoRiffAtRms (inputRms);
    // Half a second of silence goes before the riff, and the input level, output level and peak
    // are all taken over the riff's own length from the end of that silence.
    const auto leadIn = samplesFor (0.5, result.sampleRate);
    std::vector<float> input (leadIn, 0.0f);
    input.insert (input.end (), riff.begin (), riff.end ());

    auto rig = makeRig (result.sampleRate, pedal);
    const auto output = rig->process (input);

    const float* played = output.data () + leadIn;
    float peak = 0.0f;
    for (std::size_t i = 0; i < riff.size (); ++i)
        peak = std::max (peak, std::abs (played[i]));

    result.inputRmsDb = toDb (rmsOf (riff.data (), riff.size ()));
    result.outputRmsDb = toDb (rmsOf (played, riff.size ()));
    result.outputPeakDb = toDb (peak);
    return result;
}

GateMeasurement measureGate (const MeasurementSetup& setup, PedalSetting pedal, float gate, const DecayingNote& note)
{
    GateMeasurement result;
    result.gate = gate;

    auto rig = makeRig (setup.hostRate, pedal);
    rig->setParameter (ParamIndex::gate, gate);
    const auto output = rig->process (note.render (setup.hostRate));

    // The note level is taken over 0.3 s from the pluck, and the tail level over the last second
    // of the output.
    const auto noteStart = samplesFor (note.pluckSeconds, setup.hostRate);
    const auto noteLength = samplesFor (0.3, setup.hostRate);
    const auto tailLength = samplesFor (1.0, setup.hostRate);

    result.thresholdDb = toDb (rig->getGateThreshold ());
    result.noteDb = toDb (rmsOf (output.data () + noteStart, noteLength));
    result.tailDb = toDb (rmsOf (output.data () + output.size () - tailLength, tailLength));
    result.output = output;
    return result;
}

double gateClosingSeconds (const GateMeasurement& open, const GateMeasurement& gated, const DecayingNote& note,
                           double sampleRate)
{
    // Steps 10 ms windows from the pluck and returns the time after the pluck at which the gated
    // output first falls more than 20 dB below the open one, or -1 if it never does. For example,
    // at 48 kHz with the pluck at 0.5 s, windows are 480 samples from 24000, and a first hit at
    // 26400 gives 0.05 s.
    const auto window = samplesFor (0.01, sampleRate);
    const auto length = std::min (open.output.size (), gated.output.size ());

    for (auto start = samplesFor (note.pluckSeconds, sampleRate); start + window <= length; start += window)
    {
        const double openDb = toDb (rmsOf (open.output.data () + start, window));
        const double gatedDb = toDb (rmsOf (gated.output.data () + start, window));
        if (gatedDb < openDb - 20.0)
            return static_cast<double> (start) / sampleRate - note.pluckSeconds;
    }
    return -1.0;
}
} // namespace korvinate
