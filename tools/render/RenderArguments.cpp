#include "RenderArguments.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace korvinate
{
namespace
{
using Handler = std::function<std::string (RenderArguments&, const std::string& value)>;

struct Option
{
    const char* name;
    bool takesValue;
    bool repeatable;
    Handler apply;
};

bool parseDouble (const std::string& text, double& result)
{
    if (text.empty () || std::isspace (static_cast<unsigned char> (text.front ())))
        return false;

    char* end = nullptr;
    errno = 0;
    result = std::strtod (text.c_str (), &end);
    return errno == 0 && end == text.c_str () + text.size () && std::isfinite (result);
}

bool parseInt (const std::string& text, long& result)
{
    if (text.empty () || !(std::isdigit (static_cast<unsigned char> (text.front ())) || text.front () == '-'))
        return false;

    char* end = nullptr;
    errno = 0;
    result = std::strtol (text.c_str (), &end, 10);
    return errno == 0 && end == text.c_str () + text.size ();
}

bool isParameterId (const std::string& id)
{
    if (id.empty ())
        return false;

    for (const char c : id)
        if (!(std::isalnum (static_cast<unsigned char> (c)) || c == '_'))
            return false;

    return true;
}

std::string applySetting (RenderArguments& arguments, const std::string& value)
{
    const auto equals = value.find ('=');

    if (equals == std::string::npos)
        return "--set expects ID=VALUE, e.g. --set GAIN=0.8 (got '" + value + "')";

    RenderArguments::ParameterSetting setting;
    setting.id = value.substr (0, equals);

    if (!isParameterId (setting.id))
        return "--set: '" + setting.id + "' is not a parameter ID (letters, digits and _ only, e.g. GAIN)";

    if (!parseDouble (value.substr (equals + 1), setting.value) || setting.value < 0.0 || setting.value > 1.0)
        return "--set " + setting.id + ": '" + value.substr (equals + 1) + "' is not a normalised value from 0 to 1";

    for (const auto& existing : arguments.settings)
        if (existing.id == setting.id)
            return "--set " + setting.id + " is given more than once";

    arguments.settings.push_back (setting);
    return {};
}

std::string applyBlockSize (RenderArguments& arguments, const std::string& value)
{
    long size = 0;

    if (!parseInt (value, size) || size < RenderArguments::minimumBlockSize || size > RenderArguments::maximumBlockSize)
        return "--block expects a whole number of samples from " + std::to_string (RenderArguments::minimumBlockSize) +
               " to " + std::to_string (RenderArguments::maximumBlockSize) + " (got '" + value + "')";

    arguments.blockSize = static_cast<int> (size);
    return {};
}

std::string requireNonEmpty (const std::string& option, const std::string& value)
{
    return value.empty () ? option + " expects a file name" : std::string ();
}

// One row per option.
const std::vector<Option>& options ()
{
    static const std::vector<Option> table{
        { "--help", false, true,
          [] (RenderArguments& a, const std::string&)
          {
              a.showHelp = true;
              return std::string ();
          } },
        { "--output", true, false,
          [] (RenderArguments& a, const std::string& v)
          {
              a.outputPath = v;
              return requireNonEmpty ("--output", v);
          } },
        { "--plugin", true, false,
          [] (RenderArguments& a, const std::string& v)
          {
              a.pluginPath = v;
              return requireNonEmpty ("--plugin", v);
          } },
        { "--state", true, false,
          [] (RenderArguments& a, const std::string& v)
          {
              a.statePath = v;
              return requireNonEmpty ("--state", v);
          } },
        { "--preset", true, false,
          [] (RenderArguments& a, const std::string& v)
          {
              a.presetPath = v;
              return requireNonEmpty ("--preset", v);
          } },
        { "--save-state", true, false,
          [] (RenderArguments& a, const std::string& v)
          {
              a.saveStatePath = v;
              return requireNonEmpty ("--save-state", v);
          } },
        { "--set", true, true, applySetting },
        { "--block", true, false, applyBlockSize },
    };
    return table;
}

const Option* findOption (const std::string& name)
{
    const std::string canonical = name == "-h" ? "--help" : name == "-o" ? "--output" : name;

    for (const auto& option : options ())
        if (canonical == option.name)
            return &option;

    return nullptr;
}

// "dir/take 1.flac" -> "take 1-scorchbox.wav", in the current directory.
std::string defaultOutputFor (const std::string& inputPath)
{
    auto name = inputPath.substr (inputPath.find_last_of ('/') + 1);
    const auto dot = name.find_last_of ('.');

    if (dot != std::string::npos && dot > 0)
        name.erase (dot);

    return name + "-scorchbox.wav";
}
} // namespace

RenderArguments::ParseResult RenderArguments::parse (const std::vector<std::string>& args)
{
    ParseResult result;
    auto& arguments = result.arguments;
    std::vector<std::string> seen;
    bool optionsEnded = false;

    for (size_t i = 0; i < args.size () && result.ok (); ++i)
    {
        const auto& arg = args[i];

        if (optionsEnded || arg.empty () || arg[0] != '-' || arg == "-")
        {
            if (!arguments.inputPath.empty ())
                result.error =
                    "only one input file can be rendered at a time ('" + arguments.inputPath + "' and '" + arg + "')";
            else if (arg.empty ())
                result.error = "the input file name is empty";
            else
                arguments.inputPath = arg;
            continue;
        }

        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }

        const auto equals = arg.find ('=');
        const auto name = arg.substr (0, equals);
        const auto* option = findOption (name);

        if (option == nullptr)
        {
            result.error = "unknown option '" + name + "' (see --help)";
            continue;
        }

        if (!option->repeatable)
        {
            for (const auto& previous : seen)
                if (previous == option->name)
                    result.error = std::string (option->name) + " is given more than once";

            seen.emplace_back (option->name);

            if (!result.ok ())
                continue;
        }

        std::string value;

        if (option->takesValue)
        {
            if (equals != std::string::npos)
                value = arg.substr (equals + 1);
            else if (i + 1 < args.size ())
                value = args[++i];
            else
            {
                result.error = std::string (option->name) + " expects a value (see --help)";
                continue;
            }
        }
        else if (equals != std::string::npos)
        {
            result.error = std::string (option->name) + " takes no value";
            continue;
        }

        result.error = option->apply (arguments, value);
    }

    if (result.ok () && arguments.outputPath.empty ())
        arguments.outputPath = arguments.inputPath.empty () ? demoOutputPath : defaultOutputFor (arguments.inputPath);

    // The same name twice would overwrite one file with the other; paths that
    // differ in text but name one file are caught when the files are opened.
    if (result.ok () && !arguments.saveStatePath.empty () &&
        (arguments.saveStatePath == arguments.outputPath || arguments.saveStatePath == arguments.inputPath))
        result.error = "--save-state " + arguments.saveStatePath + " would overwrite the " +
                       (arguments.saveStatePath == arguments.outputPath ? "output" : "input");

    return result;
}

std::string RenderArguments::usage (const std::string& programName)
{
    return "Usage: " + programName +
           " [options] [INPUT]\n"
           "\n"
           "Renders an audio file through the Scorch Box plug-in, hosted the way a\n"
           "DAW hosts it, and writes the result as a 32-bit float WAV file at the\n"
           "input's sample rate and channel count (levels above full scale are\n"
           "kept, not clipped).\n"
           "\n"
           "  INPUT               WAV, AIFF or FLAC file, mono or stereo. Without it a\n"
           "                      built-in demo (about 8 s of a plucked power-chord\n"
           "                      riff, mono, 44.1 kHz) is rendered.\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE   where to write the WAV file (default: ./" +
           std::string (demoOutputPath) +
           " for the\n"
           "                      demo, ./<input name>-scorchbox.wav otherwise)\n"
           "  --plugin PATH       the VST3 (or LV2) bundle to host\n"
           "                      (default: ~/.vst3/Scorch Box.vst3, else the one in\n"
           "                      /usr/local/lib/vst3 or /usr/lib/vst3)\n"
           "  --state FILE        restore a state chunk before rendering: the plug-in's\n"
           "                      own state (as --save-state writes it) or a state of\n"
           "                      JUCE's VST3 hosting\n"
           "  --preset FILE       load a Scorch Box preset (.kvp) before rendering, as\n"
           "                      the preset menu does: every control from the file,\n"
           "                      HQ and the editor size unchanged\n"
           "  --set ID=VALUE      set a parameter before rendering, by its ID, with a\n"
           "                      normalised value from 0 to 1; repeatable, e.g.\n"
           "                      --set GAIN=0.8 --set HQ=1\n"
           "                      IDs: POWER GAIN BASS MID TREB VOL IGAIN OGAIN MIX HQ\n"
           "                      GATE MODS\n"
           "  --save-state FILE   write the plug-in's state chunk after rendering (the\n"
           "                      bytes a host stores in its project; --state reads it)\n"
           "  --block N           block size in samples (default 512)\n"
           "  -h, --help          show this help\n"
           "\n"
           "--state, --preset and --set apply in that order, so each can adjust the\n"
           "one before; they and --save-state need the VST3 plug-in.\n"
           "\n"
           "Before the input, the plug-in runs on a moment of silence so that its\n"
           "controls settle. The latency it reports is trimmed from the start of the\n"
           "output, so the output lines up with the input sample for sample.\n"
           "Afterwards the peak and RMS level of the output (dBFS) and the reported\n"
           "latency are printed. A progress display appears on stderr for inputs\n"
           "longer than a few seconds.\n"
           "\n"
           "Exit status: 0 on success, 1 when rendering fails (plug-in missing or not\n"
           "loadable, unreadable input, preset or state, unknown parameter,\n"
           "unwritable output or state), 2 for an invalid command line.\n";
}
} // namespace korvinate
