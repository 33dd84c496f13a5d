#pragma once

#include "core/ScorchboxAudioProcessor.h"

// The setting every processor measurement runs at: prepared for the given
// rate, block size and channel count, with drive, the noise gate at 0.3 unless
// asked otherwise (0: off) and HQ as asked.
inline void prepareForMeasurement (ScorchboxAudioProcessor& processor, double rate, int blockSize, int channels,
                                   bool hq, float gate = 0.3f)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono () : juce::AudioChannelSet::stereo ();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    processor.getParameterAt (ParamIndex::gain).setValueNotifyingHost (0.7f);
    processor.getParameterAt (ParamIndex::gate).setValueNotifyingHost (gate);
    processor.getParameterAt (ParamIndex::hq).setValueNotifyingHost (hq ? 1.0f : 0.0f);
}
