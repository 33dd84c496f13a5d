/*
 * Tests RenderArguments::parse, which turns the command-line words after the program name into a
 * RenderArguments value or an error text, together with the static circuitNames and usage helpers.
 * parseValid wraps parse for command lines that must succeed, failing the test with the parser's
 * error otherwise. The tests cover the defaults, the two spellings of each option, the order of
 * --set settings, the circuit-to-MODS mapping, and one error fragment for each refused command
 * line.
 */
#include "RenderArguments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using korvinate::RenderArguments;

namespace
{
using Args = std::vector<std::string>;

// Returns result.arguments even after a failed EXPECT, so the test goes on and reports any later
// mismatches too.
RenderArguments parseValid (const Args& args)
{
    const auto result = RenderArguments::parse (args);
    EXPECT_TRUE (result.ok ()) << result.error;
    return result.arguments;
}
} // namespace

TEST (RenderArguments, DefaultsForTheDemoAndForAnInput)
{
    // With no input the renderer uses its demo, a fixed output name and a block size of 512
    // samples.
    const auto demo = parseValid ({});
    EXPECT_EQ (demo.inputPath, "");
    EXPECT_EQ (demo.outputPath, "scorchbox-demo.wav");
    EXPECT_EQ (demo.pluginPath, "");
    EXPECT_EQ (demo.statePath, "");
    EXPECT_EQ (demo.presetPath, "");
    EXPECT_EQ (demo.saveStatePath, "");
    EXPECT_EQ (demo.blockSize, 512);
    EXPECT_TRUE (demo.settings.empty ());
    EXPECT_FALSE (demo.showHelp);

    // The default output name is the input's file name without its folder and last extension, plus
    // -scorchbox.wav; for example, takes/take 1.flac becomes take 1-scorchbox.wav. A name that
    // starts with a dot keeps that dot, and -- lets an input name start with a dash.
    const std::pair<Args, std::string> inputs[] = {
        { { "takes/take 1.flac" }, "take 1-scorchbox.wav" },
        { { "riff" }, "riff-scorchbox.wav" },
        { { ".hidden" }, ".hidden-scorchbox.wav" },
        { { "--", "-dash.wav" }, "-dash-scorchbox.wav" },
    };

    for (const auto& [args, output] : inputs)
    {
        SCOPED_TRACE (args.back ());
        const auto parsed = parseValid (args);
        EXPECT_EQ (parsed.inputPath, args.back ());
        EXPECT_EQ (parsed.outputPath, output);
    }
}

TEST (RenderArguments, OptionsTakeTheirValuesSeparatelyOrAfterAnEqualsSign)
{
    // One command line passes each value as a separate word and uses -o; the other uses
    // --name=value and puts the input last. So neither the spelling nor the input's position may
    // change the result.
    for (const auto& args : { Args{ "in.wav", "-o", "out.wav", "--plugin", "p.vst3", "--state", "a.state", "--preset",
                                    "Lead.kvp", "--save-state", "b.state", "--block", "64" },
                              Args{ "--output=out.wav", "--plugin=p.vst3", "--state=a.state", "--preset=Lead.kvp",
                                    "--save-state=b.state", "--block=64", "in.wav" } })
    {
        SCOPED_TRACE (args.front ());
        const auto parsed = parseValid (args);
        EXPECT_EQ (parsed.inputPath, "in.wav");
        EXPECT_EQ (parsed.outputPath, "out.wav");
        EXPECT_EQ (parsed.pluginPath, "p.vst3");
        EXPECT_EQ (parsed.statePath, "a.state");
        EXPECT_EQ (parsed.presetPath, "Lead.kvp");
        EXPECT_EQ (parsed.saveStatePath, "b.state");
        EXPECT_EQ (parsed.blockSize, 64);
    }
}

TEST (RenderArguments, SettingsAreKeptInOrder)
{
    // --set may repeat for different IDs. The settings keep their command-line order, and values
    // parse as doubles, so GAIN=0.8 compares equal to 0.8.
    const auto parsed = parseValid ({ "--set", "GAIN=0.8", "--set=HQ=1", "--set", "MODS=0" });
    ASSERT_EQ (parsed.settings.size (), 3u);
    EXPECT_EQ (parsed.settings[0].id, "GAIN");
    EXPECT_EQ (parsed.settings[0].value, 0.8);
    EXPECT_EQ (parsed.settings[1].id, "HQ");
    EXPECT_EQ (parsed.settings[1].value, 1.0);
    EXPECT_EQ (parsed.settings[2].id, "MODS");
    EXPECT_EQ (parsed.settings[2].value, 0.0);
}

TEST (RenderArguments, InputCircuitAndVersionOptions)
{
    // --input acts like a positional input, so the output name is still derived from it. --circuit
    // matches the name without regard to case, stores it as Hi Gain, and adds a single MODS
    // setting.
    const auto parsed = parseValid ({ "--input", "di.wav", "--circuit", "hi gain", "--version" });
    EXPECT_EQ (parsed.inputPath, "di.wav");
    EXPECT_EQ (parsed.outputPath, "di-scorchbox.wav");
    EXPECT_TRUE (parsed.showVersion);
    EXPECT_EQ (parsed.circuitName, "Hi Gain");
    ASSERT_EQ (parsed.settings.size (), 1u);
    EXPECT_EQ (parsed.settings[0].id, "MODS");

    // Circuit k is MODS k/23, which the plug-in rounds back to k.
    const auto& names = RenderArguments::circuitNames ();
    ASSERT_EQ (names.size (), 4u);
    // For example, Hi Gain is k = 2, so MODS is 2/23 ≈ 0.087, and 0.087 × 23 rounds back to 2.
    for (size_t k = 0; k < names.size (); ++k)
    {
        SCOPED_TRACE (names[k]);
        const auto circuit = parseValid ({ "--circuit=" + names[k] });
        ASSERT_EQ (circuit.settings.size (), 1u);
        EXPECT_DOUBLE_EQ (circuit.settings[0].value, (double) k / 23.0);
        EXPECT_EQ (std::lround (circuit.settings[0].value * 23.0), (long) k);
    }

    // The extension check ignores case and looks only at the file name, so the dot in the folder
    // name dir.x does not count.
    for (const auto& output : { "o.wav", "o.WAV", "o.flac", "o.aif", "o.aiff", "dir.x/o.Flac" })
        EXPECT_EQ (parseValid ({ "-o", output }).outputPath, output);
}

TEST (RenderArguments, HelpIsAskedForEitherWay)
{
    // Help is recognised as -h or --help, and also after an input file.
    EXPECT_TRUE (parseValid ({ "-h" }).showHelp);
    EXPECT_TRUE (parseValid ({ "in.wav", "--help" }).showHelp);

    // The usage text must name every option with its value placeholder.
    const auto usage = RenderArguments::usage ("scorchbox-render");
    for (const auto* option :
         { "--input FILE", "--output FILE", "--plugin PATH", "--state FILE", "--preset PRESET", "--circuit NAME",
           "--set ID=VALUE", "--save-state FILE", "--block N", "--version", "--help" })
        EXPECT_NE (usage.find (option), std::string::npos) << option;
}

TEST (RenderArguments, InvalidCommandLinesSayWhatIsWrong)
{
    // Each case needs only one fragment of the error. An empty value is refused apart from a
    // missing one. --set takes values from 0 to 1 only, with no space, trailing text or nan.
    // --block refuses 0 and 65537. --save-state may not name the output, even the default demo
    // output, or the input.
    const std::pair<Args, const char*> cases[] = {
        { { "--bogus" }, "unknown option '--bogus'" },
        { { "-x" }, "unknown option '-x'" },
        { { "--output" }, "--output expects a value" },
        { { "--preset" }, "--preset expects a value" },
        { { "--preset", "" }, "--preset expects a file name" },
        { { "--state=" }, "--state expects a file name" },
        { { "--save-state", "" }, "--save-state expects a file name" },
        { { "--preset", "a.kvp", "--preset", "b.kvp" }, "--preset is given more than once" },
        { { "--state", "a", "--state=b" }, "--state is given more than once" },
        { { "--save-state", "a", "--save-state", "b" }, "--save-state is given more than once" },
        { { "-o", "a.wav", "--output", "b.wav" }, "--output is given more than once" },
        { { "--help=yes" }, "--help takes no value" },
        { { "a.wav", "b.wav" }, "only one input file" },
        { { "" }, "the input file name is empty" },
        { { "--set", "GAIN" }, "--set expects ID=VALUE" },
        { { "--set", "GA-IN=0.5" }, "is not a parameter ID" },
        { { "--set", "=0.5" }, "is not a parameter ID" },
        { { "--set", "GAIN=1.5" }, "is not a normalised value" },
        { { "--set", "GAIN=-0.1" }, "is not a normalised value" },
        { { "--set", "GAIN=nan" }, "is not a normalised value" },
        { { "--set", "GAIN= 0.5" }, "is not a normalised value" },
        { { "--set", "GAIN=0.5x" }, "is not a normalised value" },
        { { "--set", "GAIN=0.1", "--set", "GAIN=0.2" }, "--set GAIN is given more than once" },
        { { "--block", "0" }, "--block expects a whole number" },
        { { "--block", "65537" }, "--block expects a whole number" },
        { { "--block", "12x" }, "--block expects a whole number" },
        { { "--save-state", "scorchbox-demo.wav" }, "would overwrite the output" },
        { { "-o", "x.wav", "--save-state=x.wav" }, "would overwrite the output" },
        { { "in.wav", "--save-state", "in.wav" }, "would overwrite the input" },
        { { "--input", "a.wav", "b.wav" }, "only one input file" },
        { { "a.wav", "--input", "b.wav" }, "only one input file" },
        { { "--input", "" }, "--input expects a file name" },
        { { "--circuit", "Fuzz" }, "'Fuzz' is not a circuit (Default, Bright, Hi Gain, Modern)" },
        { { "--circuit", "Bright", "--set", "MODS=0" }, "both choose the circuit" },
        { { "--set", "MODS=0", "--circuit", "Bright" }, "both choose the circuit" },
        { { "-o", "out.mp3" }, "needs the extension .wav, .flac, .aif or .aiff" },
        { { "-o", "out" }, "needs the extension" },
        { { "-o", "dir.wav/out" }, "needs the extension" },
        { { "--version=1" }, "--version takes no value" },
    };

    for (const auto& [args, message] : cases)
    {
        SCOPED_TRACE (message);
        const auto result = RenderArguments::parse (args);
        ASSERT_FALSE (result.ok ());
        // Only a fragment must appear, so the full message is free to carry more detail.
        EXPECT_NE (result.error.find (message), std::string::npos) << result.error;
    }
}
