#pragma once

#include "Measurements.h"
#include "Plots.h"
#include "ReportOptions.h"

#include <juce_core/juce_core.h>

#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace korvinate
{
// Runs every measurement, prints the tables and writes report.txt,
// summary.txt (one "key value" per line, for scripts), the data files and
// the plots into the output folder.
class SoundReport
{
public:
    SoundReport (const ReportOptions& options, std::ostream& console);

    // Process exit code: 0 when everything was written.
    int run ();

    static constexpr int succeeded = 0, badOutputFolder = 2, plotsFailed = 3;
    static constexpr float gains[] = { 0.1f, 0.5f, 1.0f };
    static constexpr float gateSettings[] = { 0.0f, 0.5f, 1.0f };

private:
    void reportHarmonics ();
    void reportAliasing ();
    void reportOutputLevel ();
    void reportGate ();
    void reportToneNetwork ();
    int writeFiles ();

    std::vector<PedalSetting> pedals () const;
    void emit (const std::string& section); // to the console and report.txt
    void summarise (const std::string& key, double value);

    ReportOptions options;
    std::ostream& console;
    juce::File folder;
    Plots plots{ folder };
    MeasurementSetup setup;
    std::vector<int> circuits;

    std::ostringstream text;
    std::vector<std::pair<std::string, double>> summary;
    std::vector<ToneMeasurement> gainSpectra;     // Default circuit, standard mode, one per gain
    std::vector<ToneMeasurement> aliasingSpectra; // Default circuit at 10 kHz: standard, HQ
};
} // namespace korvinate
