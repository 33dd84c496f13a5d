/*
 * Runs each audio block through the pedal in a fixed order: the dry input is copied, the circuit
 * models run on the processed channels (twice oversampled when HQ is on), and a mono result is
 * copied to the other buffer channels. The processed channels are then blended with the dry signal
 * by the mix and power smoothers, and finally gated, with the dry copy as the gate's key. prepare
 * must run before processing: it sizes the dry buffer and oversampler for the largest block and
 * reserves delay storage for both rates. updateControls applies parameters, and an HQ toggle
 * re-prepares models, gates and smoothers at the new rate.
 */
#include "dsp/SignalChain.h"

#include "dsp/OnePole.h"

#include <cmath>

namespace
{
int delayLineSize (double processingRate) noexcept
{
    // Ten milliseconds of samples: 480 at 48 kHz, 960 at 96 kHz.
    return (int) (10.0 * processingRate * 0.001);
}

float smootherCoefficient (double processingRate) noexcept
{
    // The one-pole coefficient of a 100 Hz cutoff at this rate, exp(-2 pi 100 / R): about 0.987 at
    // 48 kHz.
    return std::exp (-2.0f * scorchdsp::piF / ((float) processingRate * 0.01f));
}
} // namespace

// Factor 1 means one 2x stage, with a fractional (non-integer) latency; hostRate still holds its
// default here.
SignalChain::SignalChain () :
    oversampler (std::make_unique<juce::dsp::Oversampling<float>> (
        (size_t) numChannels, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false))
{
    power.setCoefficient (smootherCoefficient (hostRate));
    mix.setCoefficient (smootherCoefficient (hostRate));
    for (auto& line : dryDelay)
        line.prepare (delayLineSize (hostRate));
    for (auto& model : models)
        model.useTableBank (&tableBank);
}

void SignalChain::setReferenceMode (bool shouldRebuildInPlace) noexcept
{
    // Without the bank, models rebuild their tables themselves, prepare skips tableBank.prepare,
    // and prepareModels lets the delay lines reallocate.
    referenceMode = shouldRebuildInPlace;
    for (auto& model : models)
        model.useTableBank (referenceMode ? nullptr : &tableBank);
}

void SignalChain::prepare (double newHostRate, int maxBlock)
{
    // A negative block size becomes 0.
    maxBlockSize = maxBlock > 0 ? maxBlock : 0;
    hostRate = newHostRate;

    // Step 1: the dry copy buffer, 2 channels by n samples (contents not kept).
    dryBuffer.setSize (numChannels, maxBlockSize, false, false, false);

    // Step 2: the oversampler, for blocks of up to n samples.
    oversampler->initProcessing ((size_t) maxBlockSize);

    // Real-time preparation: storage for the largest delay lines an HQ switch
    // can ask for, and the clipper tables of both rates.
    for (auto& line : dryDelay)
        line.allocate (delayLineSize (2.0 * hostRate));
    // In reference mode no tables are built here.
    if (!referenceMode)
        tableBank.prepare (hostRate);
}

void SignalChain::prepareModels (double R)
{
    // The models run at R, but gates and key filters run at the host rate, since they act after
    // down-sampling. At 48 kHz the side cutoff is min(19000, 312) = 312 Hz.
    const double e = hqActive ? R / 2.0 : R;
    const float sideCutoff = std::min (scorchdsp::cutoffLimit (e), 312.0f);

    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        if (referenceMode)
            dryDelay[c].prepareReallocating (delayLineSize (R));
        else
            dryDelay[c].prepare (delayLineSize (R));
        keyFilters[c].g = std::tan (scorchdsp::piF * sideCutoff / (float) e);
        gates[c].prepare (e);
        models[c].prepare (R, currentCircuitIndex.load (std::memory_order_relaxed));
    }

    const float a = smootherCoefficient (R);
    power.setCoefficient (a);
    mix.setCoefficient (a);
    // Both smoothers restart from 0 and ramp back to their kept targets after every re-prepare,
    // including an HQ switch.
    power.current = 0.0f;
    mix.current = 0.0f;
}

void SignalChain::updateControls (const ChainControls& controls)
{
    // 1. HQ, on every block.
    const float h = controls.hq;
    // Only a change of state re-prepares: models at twice the host rate when on, at the host rate
    // when off.
    if (h != (hqActive ? 1.0f : 0.0f))
    {
        hqActive = (h != 0.0f);
        oversampler->reset ();
        prepareModels (hqActive ? 2.0 * hostRate : hostRate);
    }

    // 2. Nothing else unless a parameter changed.
    if (!controls.changed)
        return;

    // 3. POWER.
    power.target = controls.power;

    // 4. MODS, rounded ties-to-even.
    const int k = (int) scorchdsp::roundHalfEven ((double) controls.circuitValue);
    // Ties go to even, so 2.5 selects circuit 2 and 3.5 selects circuit 4.
    if (k != lastAppliedCircuit)
    {
        for (auto& model : models)
            model.setCircuitType (k);
        // Index and name are stored before the flag, which uses release, so a reader that sees the
        // flag with acquire also sees both.
        currentCircuitIndex.store (k, std::memory_order_release);
        currentCircuitName.store (models[0].getCircuitNameIndex (), std::memory_order_release);
        lastAppliedCircuit = k;
        circuitChanged.store (true, std::memory_order_release);
        for (auto& model : models)
            model.startFade ();
    }

    // 5. The pots.
    for (auto& model : models)
        model.setControls (controls.gain, controls.bass, controls.mid, controls.treble, controls.volume);

    // 6. Input and output gain.
    const auto dbToGain = [] (float d) { return d > -100.0f ? std::pow (10.0f, 0.05f * d) : 0.0f; };
    // Values at or below -100 dB mute; -6 dB gives about 0.501.
    inputGain = dbToGain (controls.inputGainDb);
    outputGain = dbToGain (controls.outputGainDb);

    // 7. GATE.
    const float gv = controls.gate;
    gateOn = gv > 0.001f;
    // gv = 0 gives an exponent of -5 (threshold 1e-5, -100 dB); gv = 1 gives 3.4489799 * 0.4083333
    // - 0.4083333 = 1, so the exponent is -0.5 (about 0.316, -10 dB).
    const float exponent = (1.0f + (std::pow (3.4489799f, gv) * 0.4083333f - 0.4083333f) * (-0.9f)) * (-100.0f) / 20.0f;
    const float threshold = std::pow (10.0f, exponent);
    for (auto& gate : gates)
        gate.setThreshold (threshold);

    // 8. MIX.
    mix.target = controls.mix;
}

void SignalChain::reset () noexcept
{
    oversampler->reset ();
}

float SignalChain::getFractionalLatency () const noexcept
{
    return oversampler->getLatencyInSamples ();
}

int SignalChain::getLatencyToReport () const noexcept
{
    // Latency is only reported in HQ, where the oversampler adds it.
    return hqActive ? (int) scorchdsp::roundHalfEven ((double) getFractionalLatency ()) : 0;
}

void SignalChain::copyDry (const float* const* channels, int numBufferChannels, int n) noexcept
{
    const int count = std::min (numBufferChannels, numChannels);
    // Channels past numChannels are not copied, and n must not exceed the block size given to
    // prepare.
    for (int c = 0; c < count; ++c)
        dryBuffer.copyFrom (c, 0, channels[c], n);
}

void SignalChain::processCircuit (float* const* channels, int numProcessed, int n) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    CircuitModel* const modelPointers[numChannels] = { &models[0], &models[1] };

    if (hqActive)
    {
        // The block wraps the caller's channels; the models see 2n up-sampled samples, and
        // processSamplesDown writes the result back into channels.
        juce::dsp::AudioBlock<float> block (channels, (size_t) numProcessed, (size_t) n);
        auto up = oversampler->processSamplesUp (block);
        float* upChannels[numChannels] = {};
        for (int c = 0; c < numProcessed; ++c)
            upChannels[c] = up.getChannelPointer ((size_t) c);
        CircuitModel::processChannels (modelPointers, upChannels, numProcessed, (int) up.getNumSamples (), inputGain,
                                       outputGain);
        oversampler->processSamplesDown (block);
    }
    else
    {
        CircuitModel::processChannels (modelPointers, channels, numProcessed, n, inputGain, outputGain);
    }
}

namespace
{
// The output mix of n samples; the dry signal comes from the delay lines when
// Delayed (HQ), else straight from the dry copy. Both delay lines are written
// in either case.
template <bool Delayed>
void mixBlock (float* const* channels, const float* const* dry, int numProcessed, int n, float latency,
               std::array<DryDelayLine, SignalChain::numChannels>& dryDelay, ControlSmoother& mixSmoother,
               ControlSmoother& powerSmoother) noexcept
{
    // Local copies stay in registers: the sample stores cannot reach them.
    ControlSmoother mix = mixSmoother, power = powerSmoother;
    for (int i = 0; i < n; ++i)
    {
        float dryValue[SignalChain::numChannels] = {};
        for (int c = 0; c < numProcessed; ++c)
        {
            const float input = dry[c][i];
            // Writing both lines in either mode keeps their history current, so a switch to HQ
            // reads recent input.
            dryValue[c] = Delayed ? dryDelay[(size_t) c].read (latency) : input;
            dryDelay[(size_t) c].write (input);
        }

        const float m = mix.next ();
        const float pw = power.next ();

        for (int c = 0; c < numProcessed; ++c)
        {
            const float wet = channels[c][i];
            // With pw = 1 and m = 0.5 the output is half wet, half dry; with pw = 0 it is the dry
            // signal alone.
            channels[c][i] = (wet * m + dryValue[c] * (1.0f - m)) * pw + dryValue[c] * (1.0f - pw);
        }
    }
    mixSmoother = mix;
    powerSmoother = power;
}
} // namespace

void SignalChain::processOutputMix (float* const* channels, int numProcessed, int n) noexcept
{
    const int count = std::min (numProcessed, numChannels);
    const float* dry[numChannels] = {};
    for (int c = 0; c < count; ++c)
        dry[c] = dryBuffer.getReadPointer (c);

    // The oversampler's latency is the same for every sample of the block.
    if (hqActive)
        mixBlock<true> (channels, dry, count, n, getFractionalLatency (), dryDelay, mix, power);
    else
        mixBlock<false> (channels, dry, count, n, 0.0f, dryDelay, mix, power);
}

void SignalChain::processGate (float* const* channels, int numProcessed, int n) noexcept
{
    // With the gate off, its envelope, counters and key filters keep their state until it is
    // switched on again.
    if (!gateOn)
        return;

    const int count = std::min (numProcessed, numChannels);
    NoiseGate* gatePointers[numChannels] = { &gates[0], &gates[1] };
    const float* dry[numChannels] = {};
    for (int c = 0; c < count; ++c)
        dry[c] = dryBuffer.getReadPointer (c);
    NoiseGate::processKeyed (gatePointers, keyFilters.data (), dry, channels, count, n);
}

void SignalChain::process (float* const* channels, int numBufferChannels, int n, bool stereo) noexcept
{
    // The whole chain, not only the circuit, flushes denormals: the power and
    // mix smoothers decay towards 0 and would otherwise feed denormals into
    // the output (and slow every multiply) once the pedal is switched off.
    const juce::ScopedNoDenormals noDenormals;
    copyDry (channels, numBufferChannels, n);

    // In mono only channel 0 runs through the circuit. With no buffer channels the block returns
    // after copyDry.
    const int numProcessed = stereo ? std::min (numBufferChannels, 2) : std::min (numBufferChannels, 1);
    if (numProcessed <= 0)
        return;

    processCircuit (channels, numProcessed, n);
    if (!stereo)
        for (int c = 1; c < numBufferChannels; ++c)
            std::copy (channels[0], channels[0] + n, channels[c]);

    processOutputMix (channels, numProcessed, n);
    // The gate acts on the mixed output but is keyed by the undelayed dry copy.
    processGate (channels, numProcessed, n);
}
