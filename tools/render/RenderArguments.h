#pragma once

#include <string>
#include <vector>

namespace korvinate
{
// The command line of scorchbox-render, parsed without touching files or the
// plug-in: everything here can be checked before anything is loaded.
struct RenderArguments
{
    struct ParameterSetting
    {
        std::string id;
        double value = 0.0; // normalised, 0..1
    };

    struct ParseResult;

    std::string inputPath;     // empty: the built-in demo riff
    std::string outputPath;    // always set after parsing (defaults filled in)
    std::string pluginPath;    // empty: the installed VST3
    std::string statePath;     // --state: a state chunk to restore before rendering
    std::string presetPath;    // --preset: a .kvp file, a path below the presets folder or a preset name
    std::string circuitName;   // --circuit: sets MODS to the circuit's value (see circuitValue)
    std::string saveStatePath; // --save-state: where to write the state after rendering
    std::vector<ParameterSetting> settings;
    int blockSize = 512;
    bool showHelp = false;
    bool showVersion = false;

    static constexpr int minimumBlockSize = 1;
    static constexpr int maximumBlockSize = 65536;
    static constexpr const char* demoOutputPath = "scorchbox-demo.wav";

    // The circuit names in MODS order; circuit k is the normalised value k / 23,
    // since MODS counts 24 steps (0 to 23) of which the first four are circuits.
    static const std::vector<std::string>& circuitNames ();
    static double circuitValue (int circuitIndex) { return circuitIndex / 23.0; }

    // The output formats by file name extension (lower case, with the dot).
    static bool isKnownOutputExtension (const std::string& path);

    // args excludes the program name.
    static ParseResult parse (const std::vector<std::string>& args);
    static std::string usage (const std::string& programName);
};

struct RenderArguments::ParseResult
{
    RenderArguments arguments;
    std::string error; // empty when the command line is valid

    bool ok () const { return error.empty (); }
};
} // namespace korvinate
