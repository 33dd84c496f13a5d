// What loading costs, in one process as a host session pays it:
//
//   firstInstance      create + prepareToPlay + first block of the process's
//                      first instance (it solves the clipper tables)
//   thirtiethInstance  the same for a 30th instance while 29 others live
//                      (median of the repetitions)
//   scanInstance       create + destroy without preparing, as a host's plug-in
//                      scan does
//
// Run: build/bench/load/scorchbox_load_bench

#include "BenchSetup.h"
#include "ScratchHome.h"
#include "core/ScorchboxAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

using Clock = std::chrono::steady_clock;

// A new instance as a host starts it: created, prepared, one block processed.
std::unique_ptr<ScorchboxAudioProcessor> startInstance ()
{
    auto processor = std::make_unique<ScorchboxAudioProcessor> ();
    prepareForMeasurement (*processor, rate, blockSize, 2, false);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.1f * (float) std::sin (0.05 * i));
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    return processor;
}

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now () - start).count ();
}

void firstInstance (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto start = Clock::now ();
        auto processor = startInstance ();
        state.SetIterationTime (secondsSince (start));
    }
}

void thirtiethInstance (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<ScorchboxAudioProcessor>> session;
        for (int i = 0; i < 29; ++i)
            session.push_back (startInstance ());
        const auto start = Clock::now ();
        session.push_back (startInstance ());
        state.SetIterationTime (secondsSince (start));
    }
}

void scanInstance (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto start = Clock::now ();
        {
            ScorchboxAudioProcessor processor;
        }
        state.SetIterationTime (secondsSince (start));
    }
}
} // namespace

// In this order: the first instance must be the process's first.
BENCHMARK (firstInstance)->Iterations (1)->UseManualTime ()->Unit (benchmark::kMillisecond);
BENCHMARK (thirtiethInstance)
    ->Iterations (1)
    ->Repetitions (9)
    ->ReportAggregatesOnly ()
    ->UseManualTime ()
    ->Unit (benchmark::kMillisecond);
BENCHMARK (scanInstance)
    ->Iterations (1)
    ->Repetitions (9)
    ->ReportAggregatesOnly ()
    ->UseManualTime ()
    ->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    const testsupport::ScratchHome home ("scorchbox-load-bench-home");
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        benchmark::RunSpecifiedBenchmarks ();
        benchmark::Shutdown ();
    }
    return 0;
}
