#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace korvinate
{
// Writes each figure as a whitespace-separated data file plus a gnuplot script
// next to it, and runs gnuplot on the scripts at the end.
class Plots
{
public:
    explicit Plots (const juce::File& outputFolder) : folder (outputFolder) {}

    struct Curve
    {
        std::string title;
        std::vector<double> values; // one per x value
    };

    // Frequency responses on a log frequency axis, all curves in one panel.
    void addResponses (const std::string& name, const std::string& title, const std::vector<double>& frequencies,
                       const std::vector<Curve>& curves);

    // Spectra on a linear frequency axis, one panel per curve, with dashed
    // markers at the given frequencies (the harmonics).
    void addSpectra (const std::string& name, const std::string& title, const std::vector<double>& frequencies,
                     const std::vector<Curve>& curves, const std::vector<double>& markers);

    // Runs gnuplot on every script. Returns the PNG files written; sets
    // problem when gnuplot is missing or failed.
    std::vector<juce::File> render (std::string& problem) const;

    static bool gnuplotAvailable ();

private:
    void writeData (const std::string& name, const std::vector<double>& x, const std::vector<Curve>& curves) const;
    void writeScript (const std::string& name, const juce::String& body);

    juce::File folder;
    std::vector<std::string> names;
};
} // namespace korvinate
