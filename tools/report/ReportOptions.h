#pragma once

#include <string>
#include <vector>

namespace korvinate
{
// The command line of scorchbox-report.
struct ReportOptions
{
    struct ParseResult;

    std::string outputFolder = "sound-report";
    bool quick = false;  // one circuit, shorter analysis windows: a fast check that everything runs
    bool plots = true;   // run gnuplot on the data files
    int plotCircuit = 0; // circuit type whose spectra are plotted (and the only one measured with --quick)
    bool showHelp = false;

    // args excludes the program name.
    static ParseResult parse (const std::vector<std::string>& args);
    static std::string usage (const std::string& programName);
};

struct ReportOptions::ParseResult
{
    ReportOptions options;
    std::string error; // empty when the command line is valid

    bool ok () const { return error.empty (); }
};
} // namespace korvinate
