// A fixed, repeatable run of the audio callback for instruction-count profiling
// (wall-clock timings on a shared machine are noisy; instruction counts are not).
// Only the processBlock calls are instrumented, so the table solving of
// prepareToPlay does not dominate:
//
//   valgrind --tool=callgrind --instr-atstart=no
//       build/bench/processor/scorchbox_profile [standard|gate-off|hq|circuit-switch|hq-switch] [block] [channels]
//       [blocks] [switch-only | timing]
//
// gate-off is standard with the noise gate switched off. The switch modes change the circuit or HQ every fourth block;
// with switch-only, only the blocks right after a change are instrumented. With timing instead, every block is timed by
// the clock and the run ends with the median and the worst block after a change and of the other blocks, as a fraction
// of the block's duration.
//
// Without valgrind the run just processes the blocks.

#include "BenchSetup.h"
#include "core/ScorchboxAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "standard";
    const int blockSize = argc > 2 ? std::atoi (argv[2]) : 512;
    const int channels = argc > 3 ? std::atoi (argv[3]) : 2;
    const int blocks = argc > 4 ? std::atoi (argv[4]) : 200;
    const bool switchOnly = argc > 5 && std::strcmp (argv[5], "switch-only") == 0;
    const bool timing = argc > 5 && std::strcmp (argv[5], "timing") == 0;
    constexpr double rate = 48000.0;

    auto scratchHome = juce::File::createTempFile ("scorchbox-profile-home");
    scratchHome.createDirectory ();
    setenv ("HOME", scratchHome.getFullPathName ().toRawUTF8 (), 1);
    // No news download: callgrind would count its thread's work (TLS set-up)
    // while the blocks are instrumented.
    setenv ("SCORCHBOX_OFFLINE", "1", 1);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        ScorchboxAudioProcessor processor;
        prepareForMeasurement (processor, rate, blockSize, channels, mode == "hq", mode == "gate-off" ? 0.0f : 0.3f);

        std::vector<float> source ((size_t) rate);
        for (size_t i = 0; i < source.size (); ++i)
        {
            const double t = (double) i / rate;
            source[i] =
                (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t) * std::exp (-3.0 * t));
        }

        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        size_t readPosition = 0;
        const auto next = [&]
        {
            if (readPosition + (size_t) blockSize > source.size ())
                readPosition = 0;
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, source.data () + readPosition, blockSize);
            readPosition += (size_t) blockSize;
        };

        next ();
        processor.processBlock (buffer, midi); // applies HQ outside the measurement

        auto& hq = processor.getParameterAt (ParamIndex::hq);
        auto& mods = processor.getParameterAt (ParamIndex::mods);
        double check = 0.0;
        std::vector<double> switchTimes, otherTimes;
        for (int b = 0; b < blocks; ++b)
        {
            if (mode == "circuit-switch" && b % 4 == 0)
                mods.setValueNotifyingHost (mods.convertToNormalised ((float) ((b / 4 + 1) % 4)));
            if (mode == "hq-switch" && b % 4 == 0)
                hq.setValueNotifyingHost (hq.getValue () > 0.5f ? 0.0f : 1.0f);
            next ();
            const bool measured = !switchOnly || b % 4 == 0;
            const auto started = std::chrono::steady_clock::now ();
            if (measured)
                CALLGRIND_START_INSTRUMENTATION;
            processor.processBlock (buffer, midi);
            if (measured)
                CALLGRIND_STOP_INSTRUMENTATION;
            const std::chrono::duration<double> took = std::chrono::steady_clock::now () - started;
            (b % 4 == 0 ? switchTimes : otherTimes).push_back (took.count () / (blockSize / rate));
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    check += std::fabs ((double) buffer.getSample (ch, i));
        }
        std::printf ("%s block %d channels %d blocks %d check %.9g\n", mode.c_str (), blockSize, channels, blocks,
                     check);
        if (timing)
            for (auto* times : { &switchTimes, &otherTimes })
            {
                std::sort (times->begin (), times->end ());
                if (!times->empty ())
                    std::printf ("%s blocks: median %.4f worst %.4f of the block duration\n",
                                 times == &switchTimes ? "after a change" : "other", (*times)[times->size () / 2],
                                 times->back ());
            }
        result = std::isfinite (check) ? 0 : 1;
    }
    scratchHome.deleteRecursively ();
    return result;
}
