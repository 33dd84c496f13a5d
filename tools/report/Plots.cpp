/*
 * Each add call writes NAME.dat, a table with the x column followed by one column per curve, and
 * NAME.gp, a gnuplot script, and records the name. render later runs gnuplot on every recorded
 * script in the order they were added and collects the PNGs, so every add call has to come before
 * render. The scripts refer to their data file and PNG by bare name, which works because each
 * script first changes into the output folder.
 */
#include "Plots.h"

namespace korvinate
{
namespace
{
// A gnuplot single-quoted string: quotes inside are doubled.
juce::String gnuplotString (const juce::String& text)
{
    // Only quotes are escaped. For example, it's becomes 'it''s'.
    return "'" + text.replace ("'", "''") + "'";
}

juce::String header (const std::string& name, int height)
{
    // The width is fixed at 1000 px, and the caller picks the height per figure.
    return "set terminal pngcairo size 1000," + juce::String (height) + " font 'DejaVu Sans,10'\n" + "set output " +
           gnuplotString (name + ".png") + "\n" + "set grid\n";
}
} // namespace

void Plots::writeData (const std::string& name, const std::vector<double>& x, const std::vector<Curve>& curves) const
{
    // The header line starts with '#', so gnuplot skips it. Spaces in titles become underscores so
    // each title stays a single token.
    juce::String text ("# frequency_Hz");
    for (const auto& curve : curves)
        text << "  \"" << juce::String (curve.title).replace (" ", "_") << "\"";
    text << "\n";

    // Each curve's values are read at the same index as x, so every curve needs at least x.size ()
    // entries.
    for (std::size_t i = 0; i < x.size (); ++i)
    {
        // Three decimal places for x and for every value.
        text << juce::String (x[i], 3);
        for (const auto& curve : curves)
            text << " " << juce::String (curve.values[i], 3);
        text << "\n";
    }

    folder.getChildFile (name + ".dat").replaceWithText (text);
}

void Plots::writeScript (const std::string& name, const juce::String& body)
{
    // The cd makes the relative .dat and .png names resolve inside the output folder, whatever
    // directory gnuplot is started from.
    const auto script = "cd " + gnuplotString (folder.getFullPathName ()) + "\n" + body;
    folder.getChildFile (name + ".gp").replaceWithText (script);
    names.push_back (name);
}

void Plots::addResponses (const std::string& name, const std::string& title, const std::vector<double>& frequencies,
                          const std::vector<Curve>& curves)
{
    writeData (name, frequencies, curves);

    juce::String body = header (name, 600);
    body << "set title " << gnuplotString (title) << "\n"
         << "set logscale x\nset xrange [20:20000]\n"
         << "set xlabel 'Frequency (Hz)'\nset ylabel 'Level (dB)'\n"
         << "set key outside right\n"
         << "plot";
    for (std::size_t c = 0; c < curves.size (); ++c)
        body << (c == 0 ? " " : ", ") << gnuplotString (name + ".dat") << " using 1:" << juce::String ((int) c + 2)
             << " with lines lw 2 title " << gnuplotString (curves[c].title);
    body << "\n";
    writeScript (name, body);
}

void Plots::addSpectra (const std::string& name, const std::string& title, const std::vector<double>& frequencies,
                        const std::vector<Curve>& curves, const std::vector<double>& markers)
{
    writeData (name, frequencies, curves);

    const int panels = (int) curves.size ();
    // The height grows with the panel count: 250 px plus 220 px per panel, so two panels give 690
    // px.
    juce::String body = header (name, 250 + 220 * panels);
    body << "set multiplot layout " << panels << ",1 title " << gnuplotString (title) << "\n"
         << "set xrange [0:" << juce::String (frequencies.back () / 1000.0) << "]\n"
         << "set yrange [-160:10]\nset ytics 20\n"
         << "set ylabel 'dB re fundamental'\n";
    // The arrows are set once, before the panels; gnuplot keeps settings between plots, so each
    // panel draws them.
    for (const double marker : markers)
        body << "set arrow from " << juce::String (marker / 1000.0) << ", graph 0 to " << juce::String (marker / 1000.0)
             << ", graph 1 nohead dashtype 2 linecolor 'gray50'\n";

    for (int c = 0; c < panels; ++c)
    {
        body << "set title " << gnuplotString (curves[(size_t) c].title) << "\n";
        // Only the bottom panel gets an x label.
        body << (c == panels - 1 ? "set xlabel 'Frequency (kHz)'\n" : "unset xlabel\n");
        // Panel c draws data column c + 2 in line colour c + 1, so each panel gets its own colour.
        body << "plot " << gnuplotString (name + ".dat") << " using ($1/1000):" << juce::String (c + 2)
             << " with lines linecolor " << juce::String (c + 1) << " notitle\n";
    }
    body << "unset multiplot\n";
    writeScript (name, body);
}

bool Plots::gnuplotAvailable ()
{
    // PATH is split on ':' and each non-empty directory is checked for a file named gnuplot. Only
    // the file's existence is tested.
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    for (const auto& dir : juce::StringArray::fromTokens (path, ":", {}))
        if (dir.isNotEmpty () && juce::File (dir).getChildFile ("gnuplot").existsAsFile ())
            return true;
    return false;
}

std::vector<juce::File> Plots::render (std::string& problem) const
{
    std::vector<juce::File> written;

    if (!gnuplotAvailable ())
    {
        problem = "gnuplot not found (Debian package gnuplot-nox): plots skipped, data files written";
        return written;
    }

    for (const auto& name : names)
    {
        juce::ChildProcess gnuplot;
        const auto script = folder.getChildFile (name + ".gp");

        // If a start fails, the remaining scripts are not run. The PNGs from earlier scripts are
        // still returned.
        if (!gnuplot.start (juce::StringArray{ "gnuplot", script.getFullPathName () }))
        {
            problem = "gnuplot could not be started";
            return written;
        }

        // Reading all the output waits for gnuplot to finish, so the exit code can be read
        // afterwards.
        const auto messages = gnuplot.readAllProcessOutput ();
        const auto png = folder.getChildFile (name + ".png");

        // A non-zero exit and a missing PNG both count as failure, and the first failure stops the
        // loop.
        if (gnuplot.getExitCode () != 0 || !png.existsAsFile ())
        {
            problem = "gnuplot failed on " + script.getFileName ().toStdString () + ": " + messages.toStdString ();
            return written;
        }

        written.push_back (png);
    }

    return written;
}
} // namespace korvinate
