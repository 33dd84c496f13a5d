#pragma once

#include "Spectrum.h"
#include "TestSignals.h"

#include <vector>

namespace korvinate
{
// What every measurement shares: the host rate, the analysis block and how
// long the pedal runs before anything is measured (the control smoothers, the
// 10 ms fade-in and the output smoother all start from zero).
struct MeasurementSetup
{
    double hostRate = 48000.0;
    std::size_t fftSize = 32768;
    double settleSeconds = 0.5;
    float toneAmplitude = 0.25f; // -12 dBFS peak
};

// Which pedal: circuit type 0..3 and HQ.
struct PedalSetting
{
    int circuit = 0;
    bool hq = false;
};

struct ToneMeasurement
{
    CoherentTone tone;
    ToneAnalysis analysis;
    double outputRmsDb = 0.0;
    std::vector<double> power; // Hann power spectrum of the output, bins 0 .. fftSize / 2
};

// A sine through the pedal at the given GAIN, every other knob at its default.
ToneMeasurement measureTone (const MeasurementSetup& setup, PedalSetting pedal, float gain, double frequency);

struct LevelMeasurement
{
    double sampleRate = 0.0;
    double inputRmsDb = 0.0, outputRmsDb = 0.0, outputPeakDb = 0.0;
};

// The demo riff at the given RMS level through the pedal at default settings.
LevelMeasurement measureRiffLevel (PedalSetting pedal, float inputRms);

struct GateMeasurement
{
    float gate = 0.0f;
    double thresholdDb = 0.0; // the gate's key threshold (meaningless with the gate off)
    double noteDb = 0.0;      // output RMS over the first 300 ms of the note
    double tailDb = 0.0;      // output RMS over the last second, long after the note has died away
    std::vector<float> output;
};

GateMeasurement measureGate (const MeasurementSetup& setup, PedalSetting pedal, float gate, const DecayingNote& note);

// Seconds from the pluck until the gated output first falls 20 dB below the
// ungated one (10 ms windows); negative when that never happens.
double gateClosingSeconds (const GateMeasurement& open, const GateMeasurement& gated, const DecayingNote& note,
                           double sampleRate);
} // namespace korvinate
