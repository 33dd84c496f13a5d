#include "SignalTestSupport.h"

#include "DemoRiff.h"
#include "storage/PresetTree.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>

// Stepping through the factory presets on the demo riff keeps the loudness:
// every preset's RMS lies within 1.5 dB of one target, and no preset peaks
// above -1 dBFS. The target leaves the clean boosts, whose peaks stand about
// 19 dB above their RMS, room below -1 dBFS.
namespace
{
constexpr double targetRmsDb = -19.0;
constexpr double rmsToleranceDb = 1.5;
constexpr double peakLimitDb = -1.0;

struct Level
{
    double rmsDb, peakDb;
};

double decibels (double linear)
{
    return 20.0 * std::log10 (std::max (linear, 1.0e-12));
}

// The preset on the riff as scorchbox-render plays it: the preset loaded after
// the first block, a quarter second of silence to settle, then the riff.
Level levelOf (const juce::File& preset, const signaltest::Signal& riff)
{
    signaltest::Pedal pedal (korvinate::DemoRiff::sampleRate, 512, 1);
    pedal.process ({ signaltest::Signal (512) });
    EXPECT_TRUE (pedal.processor.loadPresetFile (preset));
    pedal.process ({ signaltest::Signal ((size_t) (0.25 * pedal.rate)) });
    const auto out = pedal.process ({ riff })[0];

    double sum = 0.0, peak = 0.0;
    for (const float v : out)
    {
        sum += (double) v * v;
        peak = std::max (peak, (double) std::abs (v));
    }
    return { decibels (std::sqrt (sum / (double) out.size ())), decibels (peak) };
}
} // namespace

TEST (FactoryPresetLevels, EveryPresetSitsNearOneLoudnessWithoutPeakingAboveMinusOneDbfs)
{
    const auto library = korvinate::PresetTree::scan (juce::File (SCORCHBOX_FACTORY_PRESETS_DIR));
    ASSERT_GE (library.size (), 16);
    const auto riff = korvinate::DemoRiff::render ();

    for (int i = 0; i < library.size (); ++i)
    {
        SCOPED_TRACE (library.names[i]);
        const auto level = levelOf (juce::File (library.paths[i]), riff);
        std::cout << std::fixed << std::setprecision (2) << std::setw (20) << library.names[i].toStdString ()
                  << "  rms " << level.rmsDb << " dBFS  peak " << level.peakDb << " dBFS\n";

        // "00 - INIT" is the defaults a new instance starts with (and holds
        // nothing else, see FactoryPresetTests); its level is theirs.
        if (library.names[i] == "00 - INIT")
            continue;

        EXPECT_NEAR (level.rmsDb, targetRmsDb, rmsToleranceDb);
        EXPECT_LE (level.peakDb, peakLimitDb);
    }
}
