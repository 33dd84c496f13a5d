#pragma once

#include "core/ScorchboxAudioProcessor.h"

#include <vector>

namespace korvinate
{
// One processor instance run offline the way a host runs it: mono buses,
// prepared for a rate and block size, parameters set afterwards (the first
// prepareToPlay puts every parameter back to its default).
class PedalRig
{
public:
    static constexpr int blockSize = 512;

    explicit PedalRig (double hostRate);

    void setParameter (int index, float normalised);
    void setCircuit (int circuitIndex); // 0 Default, 1 Bright, 2 Hi Gain, 3 Modern
    void setHQ (bool on);

    // Runs the signal through in host-sized blocks and returns the output.
    std::vector<float> process (const std::vector<float>& input);

    // The linear key threshold the gate ended up with.
    float getGateThreshold () const;

private:
    ScorchboxAudioProcessor processor;
    juce::AudioBuffer<float> buffer{ 1, blockSize };
    juce::MidiBuffer midi;
};
} // namespace korvinate
