#pragma once

#include "core/ScorchboxAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace signaltest
{
using Signal = std::vector<float>;
using Channels = std::vector<Signal>;

constexpr double pi = 3.14159265358979323846;

// One plug-in instance as a host drives it: layout, prepareToPlay, parameter
// writes, then blocks of audio.
struct Pedal
{
    // rebuildInPlace: the chain rebuilds clipper tables and delay lines where
    // they are used instead of selecting prepared ones (reference runs).
    // stateBeforePrepare: a host state restored before the first prepareToPlay.
    explicit Pedal (double sampleRate = 44100.0, int maximumBlockSize = 512, int layoutChannels = 2,
                    bool rebuildInPlace = false, const juce::MemoryBlock* stateBeforePrepare = nullptr) :
        rate (sampleRate),
        blockSize (maximumBlockSize)
    {
        const auto set = layoutChannels == 1 ? juce::AudioChannelSet::mono () : juce::AudioChannelSet::stereo ();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        processor.getSignalChain ().setReferenceMode (rebuildInPlace);
        if (stateBeforePrepare != nullptr)
            processor.setStateInformation (stateBeforePrepare->getData (), (int) stateBeforePrepare->getSize ());
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    void set (int index, float normalised) { processor.getParameterAt (index).setValue (normalised); }
    void setCircuit (int k) { set (ParamIndex::mods, (float) k / 23.0f); }

    const SignalChain& chain () const { return processor.getSignalChain (); }

    // Runs the input through processBlock (or processBlockBypassed) in blocks
    // of hostBlock samples (default: the prepared size); the buffer has as many
    // channels as the input.
    Channels process (const Channels& input, int hostBlock = 0, bool bypassed = false)
    {
        const int numChannels = (int) input.size ();
        const int total = (int) input[0].size ();
        const int step = hostBlock > 0 ? hostBlock : blockSize;
        Channels output (input.size (), Signal ((size_t) total));
        juce::AudioBuffer<float> buffer (numChannels, step);
        juce::MidiBuffer midi;
        for (int start = 0; start < total; start += step)
        {
            const int n = std::min (step, total - start);
            buffer.setSize (numChannels, n, false, false, true);
            for (int c = 0; c < numChannels; ++c)
                buffer.copyFrom (c, 0, input[(size_t) c].data () + start, n);
            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            for (int c = 0; c < numChannels; ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n,
                           output[(size_t) c].data () + start);
        }
        return output;
    }

    double rate;
    int blockSize;
    ScorchboxAudioProcessor processor;
};

// A guitar-like test tone: two partials with a slow decay.
inline Signal tone (int n, double rate, double amplitude = 0.5, double hz = 196.0)
{
    Signal x ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double t = (double) i / rate;
        x[(size_t) i] = (float) (amplitude * std::exp (-1.5 * t) *
                                 (std::sin (2.0 * pi * hz * t) + 0.3 * std::sin (2.0 * pi * 3.02 * hz * t)));
    }
    return x;
}

// Deterministic noise in [-amplitude, amplitude] (no allocation).
struct Noise
{
    explicit Noise (unsigned start = 12345u) : state (start) {}
    unsigned next () noexcept { return state = state * 1664525u + 1013904223u; }
    float uniform () noexcept { return (float) (next () >> 8) / 16777216.0f; } // [0, 1)
    float operator() (float amplitude = 1.0f) noexcept { return amplitude * (2.0f * uniform () - 1.0f); }
    unsigned state;
};

inline bool allFinite (const Channels& channels)
{
    for (const auto& channel : channels)
        for (float v : channel)
            if (!std::isfinite (v))
                return false;
    return true;
}
} // namespace signaltest
