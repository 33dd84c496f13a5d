// The measurements that run the pedal itself: harmonics, aliasing, output
// level and noise gate.
#include "SoundReport.h"

#include "TextFormat.h"

#include "dsp/CircuitModel.h"

#include <algorithm>
#include <cmath>
#include <iomanip>

namespace korvinate
{
namespace
{
std::string circuitName (int circuit)
{
    return CircuitModel::getCircuitName (circuit);
}

std::string pedalColumns (PedalSetting pedal)
{
    // The widths 9 and 10 line up with the "circuit  mode      " table headers.
    return leftColumn (circuitName (pedal.circuit), 9) + leftColumn (modeName (pedal.hq), 10);
}

std::string key (const std::string& quantity, PedalSetting pedal)
{
    // Keys take the form quantity.pedalKey, and callers append the gain or gate part.
    return quantity + "." + pedalKey (pedal.circuit, pedal.hq);
}
} // namespace

void SoundReport::reportHarmonics ()
{
    std::ostringstream out;
    // The tone is moved onto an exact FFT bin, so the printed frequency can differ slightly from
    // 1000 Hz.
    const auto tone = coherentTone (1000.0, setup.hostRate, setup.fftSize);
    out << "== Harmonics: " << number (tone.frequency, 0, 1) << " Hz sine at "
        << number (20.0 * std::log10 (setup.toneAmplitude), 0) << " dBFS peak ==\n"
        << "Harmonic levels in dB relative to the fundamental, other knobs at their defaults.\n"
        << "THD counts every harmonic below Nyquist; other: energy away from DC and the harmonics\n"
        << "(aliasing, noise) in dB relative to the whole output.\n\n"
        << "circuit  mode      gain  out dBFS";
    // Columns start at H2, because H1, the fundamental, is the reference for all the others.
    for (int h = 2; h <= ToneAnalysis::listedHarmonics; ++h)
        out << std::setw (7) << ("H" + std::to_string (h));
    out << "   THD %  other dB\n";

    // A full run makes 8 settings times 3 gains, that is 24 measurements.
    for (const auto pedal : pedals ())
    {
        for (const float gain : gains)
        {
            auto m = measureTone (setup, pedal, gain, 1000.0);
            out << pedalColumns (pedal) << number (gain, 4, 1) << number (m.outputRmsDb, 10);
            for (int h = 2; h <= ToneAnalysis::listedHarmonics; ++h)
                out << number (m.analysis.harmonicDb[(size_t) h - 1], 7);
            out << number (m.analysis.thdPercent, 8) << number (m.analysis.nonHarmonicDb, 10) << "\n";

            summarise (key ("thd_percent", pedal) + ".gain" + percentKey (gain), m.analysis.thdPercent);
            summarise (key ("h2_db", pedal) + ".gain" + percentKey (gain), m.analysis.harmonicDb[1]);
            summarise (key ("h3_db", pedal) + ".gain" + percentKey (gain), m.analysis.harmonicDb[2]);
            // Only the plotted circuit in standard mode is kept, giving one spectrum per gain in
            // the order of gains, which is the count writeFiles checks. The measurement is moved,
            // since the loop no longer needs it.
            if (pedal.circuit == options.plotCircuit && !pedal.hq)
                gainSpectra.push_back (std::move (m));
        }
    }
    emit (out.str ());
}

void SoundReport::reportAliasing ()
{
    const double frequencies[] = { 5000.0, 10000.0 };
    std::ostringstream out;
    out << "== Aliasing at GAIN 100 %, sine at -12 dBFS peak ==\n"
        << "Output energy away from DC and the harmonics, in dB relative to the whole output.\n\n"
        << "circuit  ";
    for (const double f : frequencies)
    {
        const auto tone = coherentTone (f, setup.hostRate, setup.fftSize);
        // The widths 24 and 8 match the row widths used below for the standard and HQ columns.
        out << std::setw (24) << (number (tone.frequency, 0, 1) + " Hz standard") << std::setw (8) << "HQ";
    }
    out << "\n";

    for (const int circuit : circuits)
    {
        out << leftColumn (circuitName (circuit), 9);
        for (const double f : frequencies)
        {
            // The label is "_5k" or "_10k", shared by the aliasing keys of both modes.
            const auto label = "_" + number (f / 1000.0, 0, 0) + "k";
            double standardDb = 0.0;
            // Standard runs first, so standardDb already holds its level when HQ runs. The
            // improvement is standard minus HQ: -40 and -70 dB give 30 dB.
            for (const bool hq : { false, true })
            {
                auto m = measureTone (setup, { circuit, hq }, 1.0f, f);
                out << number (m.analysis.nonHarmonicDb, hq ? 8 : 24);
                summarise (key ("aliasing_db" + label, { circuit, hq }), m.analysis.nonHarmonicDb);
                if (hq)
                    summarise ("aliasing_hq_improvement_db" + label + ".c" + std::to_string (circuit),
                               standardDb - m.analysis.nonHarmonicDb);
                standardDb = m.analysis.nonHarmonicDb;
                // Only the plotted circuit at 10 kHz is kept, standard first and then HQ, so
                // writeFiles finds them at index 0 and 1.
                if (circuit == options.plotCircuit && f == frequencies[1])
                    aliasingSpectra.push_back (std::move (m));
            }
        }
        out << "\n";
    }
    emit (out.str ());
}

void SoundReport::reportOutputLevel ()
{
    constexpr double inputDb = -18.0;
    std::ostringstream out;
    out << "== Output level, default settings, demo riff at " << number (inputDb, 0) << " dBFS RMS ==\n"
        << "Plucked-string power chords and palm mutes, " << number (demoRiffSampleRate (), 0, 0)
        << " Hz; RMS and peak over the whole riff.\n\n"
        << "circuit  mode      out RMS dBFS  out peak dBFS  RMS gain dB\n";

    for (const auto pedal : pedals ())
    {
        // -18 dBFS RMS becomes the linear value 10^(-18/20), about 0.126.
        const auto m = measureRiffLevel (pedal, static_cast<float> (std::pow (10.0, inputDb / 20.0)));
        out << pedalColumns (pedal) << number (m.outputRmsDb, 12) << number (m.outputPeakDb, 15)
            << number (m.outputRmsDb - m.inputRmsDb, 13) << "\n";
        summarise (key ("riff_rms_dbfs", pedal), m.outputRmsDb);
    }
    emit (out.str ());
}

void SoundReport::reportGate ()
{
    const DecayingNote note;
    std::ostringstream out;
    out << "== Noise gate on a decaying note ==\n"
        << "A plucked " << number (note.frequency, 0, 0) << " Hz string at "
        << number (20.0 * std::log10 (note.notePeak), 0) << " dBFS peak, falling 60 dB in "
        << number (note.decaySeconds, 0) << " s, over white hiss at " << number (20.0 * std::log10 (note.noiseRms), 0)
        << " dBFS RMS;\ndefault settings otherwise. Note: output RMS over its first 300 ms. Tail: output RMS\n"
        << "over the last second, when only the hiss is left. Attenuation: tail against GATE 0 (total:\n"
        << "digital silence). Closes: time from the pluck until the output is 20 dB below the ungated one.\n\n"
        << "circuit  mode      GATE  threshold dBFS  note dBFS  tail dBFS  attenuation dB  closes s\n";

    for (const auto pedal : pedals ())
    {
        // The ungated run is made once per pedal. It is reused as the GATE 0 row and as the
        // reference for attenuation and closing time.
        const auto open = measureGate (setup, pedal, 0.0f, note);
        for (const float gate : gateSettings)
        {
            const auto m = gate == 0.0f ? open : measureGate (setup, pedal, gate, note);
            // The gate counts as on only above 0.001. Below that no threshold or closing time is
            // shown.
            const bool on = gate > 0.001f;
            // A tail at -200 dB or below is treated as digital silence, and its attenuation is
            // printed as "total".
            const bool silent = m.tailDb <= -200.0;
            // The closing time is -1 when the gate is off or when the output never dropped 20 dB
            // below the ungated one. It is then printed as "-".
            const double closing = on ? gateClosingSeconds (open, m, note, setup.hostRate) : -1.0;

            out << pedalColumns (pedal) << number (gate, 4, 1)
                << (on ? number (m.thresholdDb, 16) : std::string (13, ' ') + "off") << number (m.noteDb, 11)
                << number (m.tailDb, 11)
                << (silent ? std::string (11, ' ') + "total" : number (open.tailDb - m.tailDb, 16))
                << (closing >= 0.0 ? number (closing, 10, 2) : std::string (9, ' ') + "-") << "\n";
            // Levels are clamped at -200 dB so the summary never gets minus infinity. Attenuation
            // uses the same clamp: an open tail of -60 dB against silence gives 140 dB.
            summarise (key ("gate_tail_dbfs", pedal) + ".gate" + percentKey (gate), std::max (m.tailDb, -200.0));
            summarise (key ("gate_note_dbfs", pedal) + ".gate" + percentKey (gate), std::max (m.noteDb, -200.0));
            summarise (key ("gate_attenuation_db", pedal) + ".gate" + percentKey (gate),
                       open.tailDb - std::max (m.tailDb, -200.0));
        }
    }
    emit (out.str ());
}
} // namespace korvinate
