/*
 * Parses the command line against a table of options. Each row says whether the option takes a
 * value and may repeat, and gives a handler that fills RenderArguments and returns an error text,
 * or an empty string on success. parse reads the arguments once and stops at the first error:
 * words not starting with '-', and everything after "--", become the input, and option values come
 * after '=' or as the next argument. After the loop it fills in the default output name, checks
 * the output extension, and checks that --save-state names neither the output nor the input. Only
 * strings are examined; no file is opened here.
 */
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

// A row of the options table; a non-empty string from apply becomes the parse error and ends
// parsing.
struct Option
{
    const char* name;
    bool takesValue;
    bool repeatable;
    Handler apply;
};

// Accepts only text that strtod reads to its end, with no range error and a finite result, so
// "0.5x", "1e999", "nan" and "inf" are rejected; leading space is refused here because strtod
// would skip it.
bool parseDouble (const std::string& text, double& result)
{
    if (text.empty () || std::isspace (static_cast<unsigned char> (text.front ())))
        return false;

    char* end = nullptr;
    errno = 0;
    result = std::strtod (text.c_str (), &end);
    return errno == 0 && end == text.c_str () + text.size () && std::isfinite (result);
}

// The first character must be a digit or '-', so "+5" and " 5" are rejected, and "-" alone fails
// because strtol reads nothing from it.
bool parseInt (const std::string& text, long& result)
{
    if (text.empty () || !(std::isdigit (static_cast<unsigned char> (text.front ())) || text.front () == '-'))
        return false;

    char* end = nullptr;
    errno = 0;
    result = std::strtol (text.c_str (), &end, 10);
    return errno == 0 && end == text.c_str () + text.size ();
}

// An ID is one or more ASCII letters, digits or underscores, so "GAIN" and "IN_2" pass while ""
// and "GAIN " do not.
bool isParameterId (const std::string& id)
{
    if (id.empty ())
        return false;

    for (const char c : id)
        if (!(std::isalnum (static_cast<unsigned char> (c)) || c == '_'))
            return false;

    return true;
}

// Handles one --set value; for example, "GAIN=0.8" gives the ID GAIN and the value 0.8, while
// "GAIN=1.5" and "GAIN" are rejected.
std::string applySetting (RenderArguments& arguments, const std::string& value)
{
    // The split is at the first '=', so anything after it belongs to the value and fails the
    // number check.
    const auto equals = value.find ('=');

    if (equals == std::string::npos)
        return "--set expects ID=VALUE, e.g. --set GAIN=0.8 (got '" + value + "')";

    RenderArguments::ParameterSetting setting;
    setting.id = value.substr (0, equals);

    if (!isParameterId (setting.id))
        return "--set: '" + setting.id + "' is not a parameter ID (letters, digits and _ only, e.g. GAIN)";

    // Both ends are allowed: 0 and 1 are valid normalised values.
    if (!parseDouble (value.substr (equals + 1), setting.value) || setting.value < 0.0 || setting.value > 1.0)
        return "--set " + setting.id + ": '" + value.substr (equals + 1) + "' is not a normalised value from 0 to 1";

    // An earlier --circuit stores its choice as a MODS setting, so a later --set MODS is caught
    // here and gets the message naming both options rather than the plain duplicate message.
    for (const auto& existing : arguments.settings)
        if (existing.id == setting.id)
            return setting.id == "MODS" && !arguments.circuitName.empty ()
                       ? "--circuit and --set MODS both choose the circuit; give one of them"
                       : "--set " + setting.id + " is given more than once";

    arguments.settings.push_back (setting);
    return {};
}

// Only whole decimal numbers from 1 to 65536 pass; "512.0" and "1e3" fail parseInt because text is
// left over after the number.
std::string applyBlockSize (RenderArguments& arguments, const std::string& value)
{
    long size = 0;

    if (!parseInt (value, size) || size < RenderArguments::minimumBlockSize || size > RenderArguments::maximumBlockSize)
        return "--block expects a whole number of samples from " + std::to_string (RenderArguments::minimumBlockSize) +
               " to " + std::to_string (RenderArguments::maximumBlockSize) + " (got '" + value + "')";

    arguments.blockSize = static_cast<int> (size);
    return {};
}

std::string lowerCase (std::string text)
{
    for (auto& c : text)
        c = (char) std::tolower (static_cast<unsigned char> (c));

    return text;
}

// "hi gain", "HiGain" and "Hi Gain" name one circuit.
std::string circuitKey (const std::string& name)
{
    std::string key;

    // Lower-cases the name and drops spaces, hyphens and underscores, so "HI_GAIN" and "hi-gain"
    // both give "higain".
    for (const char c : lowerCase (name))
        if (c != ' ' && c != '-' && c != '_')
            key += c;

    return key;
}

// Matches the value to a circuit by key, stores the canonical name and adds MODS = k / 23. For
// example, "hi gain" matches index 2 and sets MODS to 2/23, about 0.087.
std::string applyCircuit (RenderArguments& arguments, const std::string& value)
{
    const auto& names = RenderArguments::circuitNames ();

    for (size_t k = 0; k < names.size (); ++k)
    {
        if (circuitKey (names[k]) != circuitKey (value))
            continue;

        // A MODS already present here came from --set, because --circuit cannot repeat; the two
        // ways of choosing the circuit are refused together in either order.
        for (const auto& existing : arguments.settings)
            if (existing.id == "MODS")
                return "--circuit and --set MODS both choose the circuit; give one of them";

        arguments.circuitName = names[k];
        arguments.settings.push_back ({ "MODS", RenderArguments::circuitValue ((int) k) });
        return {};
    }

    // Builds "Default, Bright, Hi Gain, Modern" for the error message, in table order.
    std::string list;
    for (const auto& name : names)
        list += (list.empty () ? "" : ", ") + name;

    return "--circuit: '" + value + "' is not a circuit (" + list + ")";
}

std::string requireNonEmpty (const std::string& option, const std::string& value)
{
    // The handlers store the value before calling this check; an empty value still ends parsing,
    // because the returned text becomes the error.
    return value.empty () ? option + " expects a file name" : std::string ();
}

// One row per option.
const std::vector<Option>& options ()
{
    // Columns: option name, takes a value, may repeat, handler. --help and --version may repeat
    // harmlessly, and --set repeats with its own duplicate check per ID.
    static const std::vector<Option> table{
        { "--help", false, true,
          [] (RenderArguments& a, const std::string&)
          {
              a.showHelp = true;
              return std::string ();
          } },
        { "--version", false, true,
          [] (RenderArguments& a, const std::string&)
          {
              a.showVersion = true;
              return std::string ();
          } },
        { "--input", true, false,
          [] (RenderArguments& a, const std::string& v)
          {
              // --input twice is caught as a non-repeatable option, but a bare input word followed
              // by --input shares inputPath only, so the handler checks for that itself.
              if (!a.inputPath.empty ())
                  return "only one input file can be rendered at a time ('" + a.inputPath + "' and '" + v + "')";

              a.inputPath = v;
              return requireNonEmpty ("--input", v);
          } },
        { "--circuit", true, false, applyCircuit },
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
    // "-h" and "-o" are the only short forms. Mapping them to the long names makes "-o a -o b" and
    // "-o a --output b" both count as the same option given twice.
    const std::string canonical = name == "-h" ? "--help" : name == "-o" ? "--output" : name;

    for (const auto& option : options ())
        if (canonical == option.name)
            return &option;

    return nullptr;
}

// "dir/take 1.flac" -> "take 1-scorchbox.wav", in the current directory.
std::string defaultOutputFor (const std::string& inputPath)
{
    // With no '/', find_last_of returns npos, and npos + 1 wraps to 0, so the whole string is kept
    // as the name.
    auto name = inputPath.substr (inputPath.find_last_of ('/') + 1);
    const auto dot = name.find_last_of ('.');

    // A dot at position 0 is not taken as an extension, so ".take" becomes ".take-scorchbox.wav".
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

    // The loop stops as soon as any step sets result.error, so only the first error is reported.
    for (size_t i = 0; i < args.size () && result.ok (); ++i)
    {
        const auto& arg = args[i];

        // An empty argument and a lone "-" are treated as input words; the empty one is then
        // reported as an empty input name.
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

        // "--set=GAIN=0.8" splits at its first '=' into the name "--set" and the value "GAIN=0.8".
        const auto equals = arg.find ('=');
        const auto name = arg.substr (0, equals);
        const auto* option = findOption (name);

        if (option == nullptr)
        {
            result.error = "unknown option '" + name + "' (see --help)";
            continue;
        }

        // seen records each non-repeatable option by its canonical name; a second use fails before
        // its value is read.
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

        // A value comes after '=' or, failing that, from the next argument, which is then skipped
        // even when it starts with '-'; for example, "--output --set" takes "--set" as the file
        // name.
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

        // The handler's return replaces the error, which is empty here, so an empty return lets
        // parsing go on.
        result.error = option->apply (arguments, value);
    }

    // A default output is filled in only after every argument is read, because it depends on the
    // final input path.
    if (result.ok () && arguments.outputPath.empty ())
        arguments.outputPath = arguments.inputPath.empty () ? demoOutputPath : defaultOutputFor (arguments.inputPath);

    // This also checks a default name, though every default ends in ".wav" and passes.
    if (result.ok () && !isKnownOutputExtension (arguments.outputPath))
        result.error = "the output " + arguments.outputPath +
                       " needs the extension .wav, .flac, .aif or .aiff, which chooses its format";

    // The same name twice would overwrite one file with the other; paths that
    // differ in text but name one file are caught when the files are opened.
    if (result.ok () && !arguments.saveStatePath.empty () &&
        (arguments.saveStatePath == arguments.outputPath || arguments.saveStatePath == arguments.inputPath))
        result.error = "--save-state " + arguments.saveStatePath + " would overwrite the " +
                       (arguments.saveStatePath == arguments.outputPath ? "output" : "input");

    return result;
}

const std::vector<std::string>& RenderArguments::circuitNames ()
{
    static const std::vector<std::string> names{ "Default", "Bright", "Hi Gain", "Modern" };
    return names;
}

bool RenderArguments::isKnownOutputExtension (const std::string& path)
{
    // Uses the same npos wrap as the default name. A dot at position 0 means a name like ".wav",
    // which has no extension and is rejected.
    const auto name = path.substr (path.find_last_of ('/') + 1);
    const auto dot = name.find_last_of ('.');

    if (dot == std::string::npos || dot == 0)
        return false;

    // Compared in lower case, so "Out.WAV" and "take.Flac" are accepted.
    const auto extension = lowerCase (name.substr (dot));
    return extension == ".wav" || extension == ".flac" || extension == ".aif" || extension == ".aiff";
}

std::string RenderArguments::usage (const std::string& programName)
{
    // The program name and the demo output name are joined into otherwise fixed text.
    return "Usage: " + programName +
           " [options] [--input] [INPUT]\n"
           "\n"
           "Renders an audio file through the Scorch Box plug-in, hosted the way a\n"
           "DAW hosts it, at the input's sample rate and channel count. It never\n"
           "goes on the network: the hosted plug-in is told to leave its news alone.\n"
           "\n"
           "  INPUT, --input FILE WAV, AIFF or FLAC file, mono or stereo. Without it a\n"
           "                      built-in demo (about 8 s of a plucked power-chord\n"
           "                      riff, mono, 44.1 kHz) is rendered.\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE   where to write the result (default: ./" +
           std::string (demoOutputPath) +
           " for the\n"
           "                      demo, ./<input name>-scorchbox.wav otherwise). The\n"
           "                      extension chooses the format: .wav 32-bit float\n"
           "                      (levels above full scale are kept), .flac or\n"
           "                      .aif/.aiff 24-bit (levels above full scale clip).\n"
           "  --plugin PATH       the VST3 (or LV2) bundle to host\n"
           "                      (default: ~/.vst3/Scorch Box.vst3, else the one in\n"
           "                      /usr/local/lib/vst3 or /usr/lib/vst3)\n"
           "  --state FILE        restore a state chunk before rendering: the plug-in's\n"
           "                      own state (as --save-state writes it) or a state of\n"
           "                      JUCE's VST3 hosting\n"
           "  --preset PRESET     load a Scorch Box preset before rendering, as the\n"
           "                      preset menu does (every control from the file, HQ and\n"
           "                      the editor size unchanged). PRESET is a .kvp file, a\n"
           "                      path below the presets folder (\"Lead/Singing Lead\")\n"
           "                      or a preset's name (\"Singing Lead\"); \".kvp\" may be\n"
           "                      left out\n"
           "  --circuit NAME      the circuit: Default, Bright, Hi Gain or Modern (the\n"
           "                      same as --set MODS=k/23 for the k-th, counted from 0)\n"
           "  --set ID=VALUE      set a parameter before rendering, by its ID, with a\n"
           "                      normalised value from 0 to 1; repeatable, e.g.\n"
           "                      --set GAIN=0.8 --set HQ=1\n"
           "                      IDs: POWER GAIN BASS MID TREB VOL IGAIN OGAIN MIX HQ\n"
           "                      GATE MODS\n"
           "  --save-state FILE   write the plug-in's state chunk after rendering (the\n"
           "                      bytes a host stores in its project; --state reads it)\n"
           "  --block N           block size in samples (default 512)\n"
           "  --version           show the version\n"
           "  -h, --help          show this help\n"
           "\n"
           "--state, --preset and then --set and --circuit apply in that order, so each\n"
           "can adjust the one before; they and --save-state need the VST3 plug-in.\n"
           "\n"
           "Before the input, the plug-in runs on a moment of silence so that its\n"
           "controls settle. The latency it reports is trimmed from the start of the\n"
           "output, so the output lines up with the input sample for sample.\n"
           "Afterwards the peak and RMS level of the output (dBFS) and the reported\n"
           "latency are printed. A progress display appears on stderr for inputs\n"
           "longer than a few seconds. The output is written to a temporary file next\n"
           "to it and takes its name only when complete; an interrupted render\n"
           "(Ctrl-C, SIGTERM, SIGHUP) removes it.\n"
           "\n"
           "Exit status: 0 on success, 1 when rendering fails (plug-in missing or not\n"
           "loadable, unreadable input, preset or state, unknown parameter,\n"
           "unwritable output or state), 2 for an invalid command line.\n";
}
} // namespace korvinate
