// The digital tone and volume network against ngspice AC analyses of the
// netlist it was derived from. The bilinear transform maps the digital
// frequency fd to the analogue frequency fa = f / pi * tan (pi * fd / f), so the
// digital level at fd must equal the simulated level at fa.

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// pi feeds the inverse prewarp map below; toleranceDb is the largest difference in dB allowed
// between the digital and the simulated level at any compared point.
constexpr double pi = 3.14159265358979323846;
constexpr double toleranceDb = 0.05;

// One pair of the wrdata output: the sweep frequency in Hz and the linear magnitude of vm(out),
// which is turned into dB only when compared.
struct SimulatedPoint
{
    double frequency, magnitude;
};

// The pot setting is taken from the grid by position, so it matches the sweep only while ngspice
// writes the sweeps in script order.
struct SimulatedRun
{
    PotPositions pots;
    std::vector<SimulatedPoint> points;
};

// Five positions for each tone pot, both ends and points near them, times three volumes gives 5 *
// 5 * 5 * 3 = 375 settings, one sweep each.
std::vector<PotPositions> potGrid ()
{
    const double positions[] = { 0.0, 0.1, 0.5, 0.9, 1.0 };
    const double volumes[] = { 0.0, 0.5, 1.0 };
    std::vector<PotPositions> grid;
    for (double sB : positions)
        for (double sM : positions)
            for (double sT : positions)
                for (double sV : volumes)
                    grid.push_back ({ sB, sM, sT, sV });
    return grid;
}

// One ngspice invocation runs every pot setting: a control script alters the
// netlist's pot parameters, re-runs the AC sweep and appends it to one file.
void writeControlScript (const fs::path& script, const fs::path& results, const std::vector<PotPositions>& grid)
{
    std::ofstream out (script);
    // Seventeen significant digits let each double round-trip, so the simulator gets exactly the
    // pot values the digital side is given.
    out << std::setprecision (17);
    out << "* tone network AC sweeps over the pot grid\n";
    out << ".include \"" << SCORCHBOX_TONE_NETLIST << "\"\n";
    out << ".control\nset wr_singlescale\nset numdgt=15\nset appendwrite\n";
    for (const auto& p : grid)
    {
        // Each setting is altered, reset so the change takes effect, and swept at 40 points per
        // decade from 19 Hz to 200 kHz, about 160 points.
        out << "alterparam sb=" << p.sB << "\nalterparam sm=" << p.sM << "\nalterparam st=" << p.sT
            << "\nalterparam sv=" << p.sV << "\nreset\nac dec 40 19 200k\nwrdata " << results.string () << " vm(out)\n";
    }
    out << "quit\n.endc\n.end\n";
}

// Splits the appended sweeps where the frequency starts again from the bottom.
std::vector<SimulatedRun> readRuns (const fs::path& results, const std::vector<PotPositions>& grid)
{
    // Run i takes grid[i]; a missing or empty file gives no runs, which the caller's size check
    // reports.
    std::vector<SimulatedRun> runs;
    std::ifstream in (results);
    double frequency = 0.0, magnitude = 0.0, previous = 0.0;
    while (in >> frequency >> magnitude)
    {
        if (runs.empty () || frequency <= previous)
        {
            // Sweeps beyond the grid are dropped instead of indexing past its end.
            if (runs.size () == grid.size ())
                break;
            runs.push_back ({ grid[runs.size ()], {} });
        }
        runs.back ().points.push_back ({ frequency, magnitude });
        previous = frequency;
    }
    return runs;
}

std::vector<SimulatedRun> simulate (const std::vector<PotPositions>& grid)
{
    const fs::path dir = fs::path (SCORCHBOX_TONE_SCRATCH) / "spice";
    fs::create_directories (dir);
    const fs::path script = dir / "pot_grid.cir";
    const fs::path results = dir / "pot_grid.txt";
    const fs::path log = dir / "ngspice.log";
    // The file is removed first because the script appends: sweeps left from an earlier run would
    // come first and shift every pot setting.
    fs::remove (results);
    writeControlScript (script, results, grid);

    const std::string command = "cd \"" + dir.string () + "\" && \"" + SCORCHBOX_NGSPICE + "\" -b \"" +
                                script.string () + "\" > \"" + log.string () + "\" 2>&1";
    const int status = std::system (command.c_str ());
    // A failing status is recorded, but whatever was written is still read, so the size check
    // shows how far ngspice got.
    EXPECT_EQ (status, 0) << command << " failed; see " << log;
    return readRuns (results, grid);
}

std::string describe (PotPositions p)
{
    std::ostringstream text;
    text << "sB " << p.sB << ", sM " << p.sM << ", sT " << p.sT << ", sV " << p.sV;
    return text.str ();
}

TEST (ToneNetworkSpice, DigitalLevelEqualsSimulatedLevelAtPrewarpedFrequency)
{
    ASSERT_STRNE (SCORCHBOX_NGSPICE, "") << "ngspice was not found when the build was configured";
    const auto grid = potGrid ();
    const auto runs = simulate (grid);
    ASSERT_EQ (runs.size (), grid.size ()) << "ngspice did not deliver every sweep";

    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        const auto network = preparedNetwork (rate);
        double worst = 0.0;
        std::string worstAt;
        int comparedInAll = 0;
        for (const auto& run : runs)
        {
            int compared = 0;
            for (const auto& point : run.points)
            {
                // fd = f / pi * atan (pi * fa / f) inverts the prewarp; at 44100 Hz, fa = 1000 Hz
                // gives an fd of about 998.3 Hz.
                const double fd = rate / pi * std::atan (pi * point.frequency / rate);
                // At 44100 Hz the upper limit, 19845 Hz, maps to an fa of about 88.6 kHz, inside
                // the 200 kHz sweep.
                if (fd < 20.0 || fd > 0.45 * rate)
                    continue;
                const double analogueDb = 20.0 * std::log10 (point.magnitude);
                const double deviation = std::abs (digitalLevelDb (network, run.pots, fd, rate) - analogueDb);
                // NaN fails every comparison, so it is caught separately and stored as HUGE_VAL to
                // make the final EXPECT_LT fail.
                if (deviation > worst || std::isnan (deviation))
                {
                    worst = std::isnan (deviation) ? HUGE_VAL : deviation;
                    worstAt = describe (run.pots) + " at " + std::to_string (fd) + " Hz (" +
                              std::to_string (analogueDb) + " dB simulated)";
                }
                ++compared;
            }
            comparedInAll += compared;
            // Requiring more than 100 in-band points per sweep keeps a truncated sweep from
            // passing unnoticed.
            EXPECT_GT (compared, 100) << "sweep too short for " << describe (run.pots);
        }
        EXPECT_LT (worst, toleranceDb) << "worst at " << worstAt;
        RecordProperty ("worst_deviation_db_" + std::to_string ((int) rate), std::to_string (worst));
        std::printf ("rate %.0f Hz: largest deviation %.3g dB over %d points (%s)\n", rate, worst, comparedInAll,
                     worstAt.c_str ());
    }
}
} // namespace
