/*
 * run creates the output folder, prints a header and then runs the sections in a fixed order:
 * harmonics, aliasing, output level, gate and tone network. Each section builds its table in a
 * string stream, hands it to emit (console plus report text) and adds key/value pairs to summary.
 * The harmonics and aliasing sections also keep the spectra of the plotted circuit. writeFiles
 * must run last because it turns those spectra into plots, renders them and writes report.txt and
 * summary.txt from the state the sections filled.
 */
#include "SoundReport.h"

#include "Plots.h"
#include "TextFormat.h"
#include "ToneCurves.h"

#include "dsp/CircuitModel.h"

#include <cmath>
#include <iomanip>

namespace korvinate
{
namespace
{
// Each bin against the fundamental's centre bin, in dB.
Plots::Curve spectrumCurve (const std::string& title, const ToneMeasurement& m)
{
    Plots::Curve curve{ title, {} };
    // The clamp avoids dividing by zero. A bin with 1e-6 of the fundamental's power gives -60 dB,
    // and anything below -180 dB is shown as -180.
    const double reference = std::max (m.power[m.tone.bin], 1.0e-300);
    for (const double p : m.power)
        curve.values.push_back (std::max (-180.0, powerRatioDb (p / reference)));
    return curve;
}

// Bin b sits at b * rate / fftSize Hz. At 48000 Hz with 32768 points the step is about 1.465 Hz,
// and the last bin, 16384, is 24000 Hz.
std::vector<double> binFrequencies (const ToneMeasurement& m, double sampleRate, std::size_t fftSize)
{
    std::vector<double> frequencies;
    for (std::size_t b = 0; b < m.power.size (); ++b)
        frequencies.push_back (static_cast<double> (b) * sampleRate / static_cast<double> (fftSize));
    return frequencies;
}
} // namespace

SoundReport::SoundReport (const ReportOptions& reportOptions, std::ostream& consoleStream) :
    options (reportOptions),
    console (consoleStream),
    folder (juce::File::getCurrentWorkingDirectory ().getChildFile (reportOptions.outputFolder))
{
    // Quick mode shortens the FFT to 8192 points and measures only the circuit chosen for
    // plotting.
    if (options.quick)
    {
        setup.fftSize = 8192;
        circuits = { options.plotCircuit };
    }
    else
        circuits = { 0, 1, 2, 3 };
}

// Each circuit appears twice, standard then HQ, so a full run gives 8 settings and a quick run
// gives 2.
std::vector<PedalSetting> SoundReport::pedals () const
{
    std::vector<PedalSetting> list;
    for (const int circuit : circuits)
        for (const bool hq : { false, true })
            list.push_back ({ circuit, hq });
    return list;
}

void SoundReport::summarise (const std::string& key, double value)
{
    summary.emplace_back (key, value);
}

void SoundReport::emit (const std::string& section)
{
    text << section << "\n";
    // The flush makes each section appear on the console as soon as it is done, during long runs.
    console << section << "\n" << std::flush;
}

int SoundReport::run ()
{
    // An existing folder counts as success. Only a failure to create the folder stops the report.
    if (!folder.createDirectory ())
    {
        console << "scorchbox-report: cannot create " << folder.getFullPathName () << "\n";
        return badOutputFolder;
    }

    const std::string plotted = CircuitModel::getCircuitName (options.plotCircuit);
    emit ("Scorch Box sound report" + (options.quick ? " (quick: " + plotted + " circuit only)" : std::string ()) +
          "\nHost rate " + number (setup.hostRate, 0, 0) + " Hz unless stated; HQ runs the circuit at twice that.\n" +
          "Spectra: " + std::to_string (setup.fftSize) + "-point Hann FFT after " + number (setup.settleSeconds, 0) +
          " s of settling, test tones on exact FFT bins.\n");

    reportHarmonics ();
    reportAliasing ();
    reportOutputLevel ();
    reportGate ();
    reportToneNetwork ();
    return writeFiles ();
}

void SoundReport::reportToneNetwork ()
{
    const double rate = setup.hostRate;
    // 241 points between 20 Hz and 20 kHz are used for the plotted curves, while the five spot
    // frequencies fill the table.
    const auto frequencies = logFrequencies (20.0, 20000.0, 241);
    const std::vector<double> spotFrequencies{ 100.0, 500.0, 1000.0, 3000.0, 8000.0 };

    std::ostringstream out;
    out << "== Tone and volume network alone, at " << number (rate, 0, 0) << " Hz (dB) ==\n"
        << "setting            ";
    for (const double f : spotFrequencies)
        out << std::setw (7) << (f < 1000.0 ? number (f, 0, 0) : number (f / 1000.0, 0, 0) + "k");
    out << "\n";

    for (const auto& sweep : standardToneSweeps ())
    {
        std::vector<Plots::Curve> curves;
        for (std::size_t i = 0; i < sweep.settings.size (); ++i)
        {
            const auto label = sweep.name + " " + number (sweep.positions[i] * 100.0, 0, 0) + " %";
            // The spot levels are computed separately from the plotted curve, at the table's own
            // frequencies.
            const auto spots = toneResponseDb (sweep.settings[i], rate, spotFrequencies);
            out << leftColumn (label, 19);
            for (const double level : spots)
                out << number (level, 7);
            out << "\n";

            curves.push_back ({ label, toneResponseDb (sweep.settings[i], rate, frequencies) });
            for (std::size_t f = 0; f < spotFrequencies.size (); ++f)
                summarise ("tone_db." + sweep.name + percentKey (sweep.positions[i]) + ".f" +
                               number (spotFrequencies[f], 0, 0),
                           spots[f]);
        }
        plots.addResponses ("tone-" + sweep.name, "Tone network: " + sweep.title, frequencies, curves);
    }
    emit (out.str ());
}

int SoundReport::writeFiles ()
{
    // "Hi Gain" -> "hi-gain"
    const juce::String circuit = CircuitModel::getCircuitName (options.plotCircuit);
    const auto suffix = "-" + circuit.toLowerCase ().replace (" ", "-").toStdString ();

    // The spectrum plot is made only when the harmonics section stored one spectrum per gain, one
    // panel per gain.
    if (gainSpectra.size () == std::size (gains))
    {
        std::vector<Plots::Curve> curves;
        for (std::size_t i = 0; i < gainSpectra.size (); ++i)
            curves.push_back (spectrumCurve ("GAIN " + number (gains[i] * 100.0, 0, 0) + " %", gainSpectra[i]));
        const auto& first = gainSpectra.front ();
        // The title and the bin frequencies come from the first spectrum. All of them share these
        // because they ran at the same rate, FFT size and tone.
        plots.addSpectra ("spectrum-1k" + suffix,
                          circuit.toStdString () + " circuit, standard mode: " + number (first.tone.frequency, 0, 1) +
                              " Hz sine at -12 dBFS",
                          binFrequencies (first, setup.hostRate, setup.fftSize), curves, {});
    }

    // There must be exactly two spectra, in the order reportAliasing stores them: standard first,
    // then HQ.
    if (aliasingSpectra.size () == 2)
    {
        const auto& standard = aliasingSpectra[0];
        const auto f = standard.tone.frequency;
        plots.addSpectra ("aliasing-10k" + suffix,
                          circuit.toStdString () + " circuit, GAIN 100 %: " + number (f, 0, 1) +
                              " Hz sine (dashed: harmonics; everything else is aliasing)",
                          binFrequencies (standard, setup.hostRate, setup.fftSize),
                          { spectrumCurve ("standard", standard), spectrumCurve ("HQ", aliasingSpectra[1]) },
                          { f, 2.0 * f });
    }

    std::string problem;
    // With --no-plots the scripts are not run, problem stays empty and no PNGs are listed.
    const auto pngs = options.plots ? plots.render (problem) : std::vector<juce::File>{};

    std::ostringstream files;
    files << "== Files in " << folder.getFullPathName () << " ==\n";
    for (const auto& png : pngs)
        files << png.getFileName () << "\n";
    if (!problem.empty ())
        files << "NOTE: " << problem << "\n";
    emit (files.str ());

    std::ostringstream keys;
    for (const auto& [key, value] : summary)
        keys << key << " " << std::fixed << std::setprecision (3) << value << "\n";
    // The && short-circuits, so summary.txt is not written when writing report.txt fails.
    const bool written = folder.getChildFile ("report.txt").replaceWithText (text.str ()) &&
                         folder.getChildFile ("summary.txt").replaceWithText (keys.str ());

    if (!written)
        return badOutputFolder;
    // A missing gnuplot is not a failure: the data files are all there.
    return problem.empty () || !Plots::gnuplotAvailable () ? succeeded : plotsFailed;
}
} // namespace korvinate
