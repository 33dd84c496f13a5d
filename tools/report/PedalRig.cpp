/*
 * Runs one processor offline. The constructor fixes a mono-in, mono-out layout and prepares the
 * processor for the host rate and a 512-sample block. Parameters are set afterwards through the
 * processor's own parameter objects, and audio is then pushed through in blocks of at most that
 * size.
 */
#include "PedalRig.h"

namespace korvinate
{
PedalRig::PedalRig (double hostRate)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono ());
    mono.outputBuses.add (juce::AudioChannelSet::mono ());
    processor.setBusesLayout (mono);
    processor.setRateAndBufferSizeDetails (hostRate, blockSize);
    processor.prepareToPlay (hostRate, blockSize);
}

void PedalRig::setParameter (int index, float normalised)
{
    // The value is normalised to 0..1, and index counts parameters in the processor's own order.
    processor.getParameterAt (index).setValueNotifyingHost (normalised);
}

void PedalRig::setCircuit (int circuitIndex)
{
    // MODS spans 0..23; the block update rounds it to the circuit index.
    setParameter (ParamIndex::mods, static_cast<float> (circuitIndex) / 23.0f);
}

void PedalRig::setHQ (bool on)
{
    setParameter (ParamIndex::hq, on ? 1.0f : 0.0f);
}

std::vector<float> PedalRig::process (const std::vector<float>& input)
{
    std::vector<float> output (input.size ());

    for (std::size_t start = 0; start < input.size (); start += blockSize)
    {
        // The last block may be shorter. For example, 1200 samples run as 512, 512 and 176. The
        // buffer is resized to n each time, without keeping old content and without reallocating,
        // so processBlock always sees exactly the samples of this block.
        const int n = static_cast<int> (std::min<std::size_t> (blockSize, input.size () - start));
        buffer.setSize (1, n, false, false, true);
        buffer.copyFrom (0, 0, input.data () + start, n);
        processor.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, output.data () + start);
    }

    return output;
}

float PedalRig::getGateThreshold () const
{
    return processor.getSignalChain ().getGate (0).getThreshold ();
}
} // namespace korvinate
