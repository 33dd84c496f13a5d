/*
 * Walks the arguments from left to right. Flags set a field, and options that take a value consume
 * the next argument. The first bad argument ends parsing and returns the error text together with
 * the options parsed so far. A repeated option overwrites the earlier one.
 */
#include "ReportOptions.h"

namespace korvinate
{
ReportOptions::ParseResult ReportOptions::parse (const std::vector<std::string>& args)
{
    ParseResult result;
    auto& options = result.options;

    for (std::size_t i = 0; i < args.size (); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--help" || arg == "-h")
            options.showHelp = true;
        else if (arg == "--quick")
            options.quick = true;
        else if (arg == "--no-plots")
            options.plots = false;
        else if (arg == "--plot-circuit")
        {
            // A missing value becomes an empty string, which fails the check below, so a trailing
            // --plot-circuit reports an error instead of reading past the end. ++i consumes the
            // value.
            const std::string value = i + 1 < args.size () ? args[++i] : std::string ();
            // Exactly one character from 0 to 3 is accepted. "03", "4" and "" are rejected.
            if (value.size () != 1 || value[0] < '0' || value[0] > '3')
            {
                result.error = "--plot-circuit needs a circuit type 0..3";
                return result;
            }
            // The character is turned into a number: '2' - '0' gives 2.
            options.plotCircuit = value[0] - '0';
        }
        else if (arg == "--output" || arg == "-o")
        {
            // The index is checked before args[i + 1] is read. An empty folder name is rejected,
            // and on error the value is not consumed.
            if (i + 1 >= args.size () || args[i + 1].empty ())
            {
                result.error = arg + " needs a folder";
                return result;
            }
            options.outputFolder = args[++i];
        }
        else
        {
            result.error = "unknown option '" + arg + "' (try --help)";
            return result;
        }
    }

    return result;
}

std::string ReportOptions::usage (const std::string& programName)
{
    return "Usage: " + programName +
           " [--output FOLDER] [--quick] [--plot-circuit N] [--no-plots]\n"
           "\n"
           "Measures the pedal model (harmonics, aliasing, output level, noise gate) for every\n"
           "circuit type in standard and HQ mode, prints the figures and writes them with\n"
           "data files and gnuplot PNGs into FOLDER (default ./sound-report).\n"
           "\n"
           "  --output, -o FOLDER  where the data files and plots go\n"
           "  --quick              one circuit type only, short analysis windows\n"
           "  --plot-circuit N     circuit type whose spectra are plotted: 0 Default (the default),\n"
           "                       1 Bright, 2 Hi Gain, 3 Modern\n"
           "  --no-plots           write the data files but do not run gnuplot\n"
           "  --help, -h           this text\n";
}
} // namespace korvinate
