/*
 * Tests ClipperTable, which joins two DiodeTable halves into one 2100-entry curve over inputs from
 * -10 to 10: negative inputs read the model N half and non-negative inputs the chosen positive
 * diode. ClipperTableBank holds tables solved ahead for a host rate and twice that rate, shared by
 * every bank of the process. Tables are built in the order setDiodes, setCoefficient, build, and
 * the bank tests compare against tables built that way.
 */
#include "dsp/ClipperTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <thread>
#include <vector>

namespace
{
ClipperTable builtClipper (DiodeModel positiveSide, double rate)
{
    ClipperTable table;
    table.setDiodes (positiveSide, DiodeModel::N);
    table.setCoefficient (DiodeTable::prewarpedCoefficient (rate));
    table.build ();
    return table;
}

// Entry i of the clipper is built for the input -10 + 20 / 2 100 * i.
int entryForInput (double v)
{
    // Step is 20 / 2100, about 0.00952; input 2.0 gives 12 * 105 = entry 1260 and input 5.0 gives
    // entry 1575.
    return (int) std::lround ((v + 10.0) / (20.0 / 2100.0));
}

// Built for input 10 - 20 / 2100, about 9.9905.
constexpr int lastEntry = 2099;
} // namespace

TEST (ClipperTable, Holds2100EntriesOverMinusTenToTen)
{
    ClipperTable table;
    EXPECT_EQ (table.size (), 2100);
    EXPECT_EQ (table.positiveHalf ().size (), 2100);
    EXPECT_EQ (table.negativeHalf ().size (), 2100);
}

struct ClipperValueCase
{
    DiodeModel positiveSide;
    int entry;
    float expected;
    float tolerance;
};

// Only models A and B are used as the positive side here, so anything other than B prints as model
// A.
std::ostream& operator<< (std::ostream& os, const ClipperValueCase& c)
{
    return os << (c.positiveSide == DiodeModel::B ? "model B" : "model A") << ", entry " << c.entry;
}

class ClipperTableValues : public ::testing::TestWithParam<ClipperValueCase>
{
};

TEST_P (ClipperTableValues, AtFortyFourPointOneKilohertz)
{
    const auto& c = GetParam ();
    const auto table = builtClipper (c.positiveSide, 44100.0);
    EXPECT_NEAR (table.entry (c.entry), c.expected, c.tolerance) << "entry " << c.entry;
}

// The negative half is model N for every circuit; the positive half is model A
// (Default, Bright, Modern) or model B (Hi Gain). Model B's solves beyond about
// +7.41 stop at the step limit, so its curve rises again there.
INSTANTIATE_TEST_SUITE_P (Curves, ClipperTableValues,
                          ::testing::Values (ClipperValueCase{ DiodeModel::A, 0, -2.28f, 0.006f },
                                             ClipperValueCase{ DiodeModel::A, entryForInput (2.0), 1.71f, 0.006f },
                                             ClipperValueCase{ DiodeModel::A, entryForInput (5.0), 2.00f, 0.006f },
                                             ClipperValueCase{ DiodeModel::A, lastEntry, 2.12f, 0.006f },
                                             ClipperValueCase{ DiodeModel::B, 0, -2.28f, 0.006f },
                                             ClipperValueCase{ DiodeModel::B, entryForInput (7.0), 1.16f, 0.01f },
                                             ClipperValueCase{ DiodeModel::B, entryForInput (7.4), 1.16f, 0.006f },
                                             ClipperValueCase{ DiodeModel::B, entryForInput (8.0), 1.51f, 0.006f },
                                             ClipperValueCase{ DiodeModel::B, entryForInput (9.0), 2.51f, 0.006f },
                                             ClipperValueCase{ DiodeModel::B, lastEntry, 3.50f, 0.006f }));

// Entries whose input has the sign bit set must match exactly between diodes A and B; more than
// 1000 of the non-negative entries must differ.
TEST (ClipperTable, PositiveDiodeChangesOnlyThePositiveHalf)
{
    const auto a = builtClipper (DiodeModel::A, 44100.0);
    const auto b = builtClipper (DiodeModel::B, 44100.0);
    int differing = 0;
    for (int i = 0; i < a.size (); ++i)
    {
        const float v = -10.0f + 20.0f / 2100.0f * (float) i;
        if (std::signbit (v))
        {
            ASSERT_EQ (a.entry (i), b.entry (i)) << "entry " << i;
        }
        else if (a.entry (i) != b.entry (i))
        {
            ++differing;
        }
    }
    EXPECT_GT (differing, 1000);
}

// Uses the same float expression the table builds from, so each entry must equal its half's read
// at that input exactly.
TEST (ClipperTable, EachEntryIsTheMatchingHalfReadAtItsInput)
{
    for (auto side : { DiodeModel::A, DiodeModel::B })
    {
        const auto table = builtClipper (side, 48000.0);
        for (int i = 0; i < table.size (); ++i)
        {
            const float v = -10.0f + 20.0f / 2100.0f * (float) i;
            const auto& half = std::signbit (v) ? table.negativeHalf () : table.positiveHalf ();
            ASSERT_EQ (table.entry (i), half.read (v)) << "entry " << i;
        }
    }
}

// read spreads -10..10 over entries 0..2099 with step 20/2099, not the 20/2100 build grid, so
// read(10) returns the entry built for about 9.9905; 1e-4 allows for float rounding of x0.
TEST (ClipperTable, ReadHitsTheEndEntriesAndInterpolatesOverSteps20Over2099)
{
    const auto table = builtClipper (DiodeModel::B, 44100.0);
    EXPECT_EQ (table.read (-10.0f), table.entry (0));
    EXPECT_EQ (table.read (10.0f), table.entry (lastEntry));

    const float step = 20.0f / 2099.0f;
    for (int i : { 0, 700, 1049, 1900, 2098 })
    {
        const float x0 = -10.0f + step * (float) i;
        EXPECT_NEAR (table.read (x0), table.entry (i), 1e-4f) << "entry " << i;
        const float halfway = 0.5f * (table.entry (i) + table.entry (i + 1));
        EXPECT_NEAR (table.read (x0 + 0.5f * step), halfway, 1e-4f) << "between " << i << " and " << i + 1;
    }
}

// For each host rate, the bank's tables at the host rate and twice it must carry diode N on the
// negative side, the prewarped coefficient, and the same entries as a fresh build.
TEST (ClipperTable, PreparedBankMatchesInPlaceBuildsBitForBit)
{
    // The bank solves ahead of time exactly what a circuit change or an HQ
    // switch would rebuild in place: both rates, both positive diodes.
    for (double hostRate : { 32000.0, 44100.0, 48000.0, 96000.0 })
    {
        ClipperTableBank bank;
        bank.prepare (hostRate);
        EXPECT_EQ (bank.getHostRate (), hostRate);
        for (double rate : { hostRate, 2.0 * hostRate })
            for (auto side : { DiodeModel::A, DiodeModel::B })
            {
                const auto* prepared = bank.find (rate, side);
                ASSERT_NE (prepared, nullptr) << rate;
                EXPECT_EQ (prepared->getPositiveModel (), side);
                EXPECT_EQ (prepared->getNegativeModel (), DiodeModel::N);
                EXPECT_EQ (prepared->getG (), DiodeTable::prewarpedCoefficient (rate));
                EXPECT_TRUE (prepared->sameEntriesAs (builtClipper (side, rate))) << rate;
            }
    }
}

// find returns null before prepare, for rates other than the host rate and twice it, and for model
// N as the positive diode. Preparing the same rate again keeps the same pointers; a new host rate
// drops the old rates.
TEST (ClipperTableBank, FindsOnlyPreparedRatesAndPositiveDiodes)
{
    ClipperTableBank bank;
    EXPECT_EQ (bank.find (44100.0, DiodeModel::A), nullptr) << "nothing before prepare";

    bank.prepare (44100.0);
    const auto* before = bank.find (88200.0, DiodeModel::B);
    EXPECT_EQ (bank.find (48000.0, DiodeModel::A), nullptr);
    EXPECT_EQ (bank.find (44100.0, DiodeModel::N), nullptr);

    bank.prepare (44100.0); // same host rate: nothing is rebuilt or moved
    EXPECT_EQ (bank.find (88200.0, DiodeModel::B), before);

    bank.prepare (48000.0);
    EXPECT_EQ (bank.find (44100.0, DiodeModel::A), nullptr);
    ASSERT_NE (bank.find (96000.0, DiodeModel::A), nullptr);
    EXPECT_TRUE (bank.find (96000.0, DiodeModel::A)->sameEntriesAs (builtClipper (DiodeModel::A, 96000.0)));
}

// Four banks preparing 22 050 Hz on separate threads must hand out the very same table pointers as
// a bank prepared earlier; sharedTable gives the same object, and diodes A and B get distinct
// tables.
TEST (ClipperTableBank, BanksOfOneRateShareTablesSolvedOncePerProcess)
{
    // Tables depend on the diode and the rate only; every bank of the process
    // reads the same read-only copy, also when banks prepare on several threads.
    ClipperTableBank first;
    first.prepare (22050.0);
    std::vector<std::thread> threads;
    std::vector<ClipperTableBank> banks (4);
    for (auto& bank : banks)
        threads.emplace_back ([&bank] { bank.prepare (22050.0); });
    for (auto& thread : threads)
        thread.join ();

    for (const auto& bank : banks)
        for (double rate : { 22050.0, 44100.0 })
            for (auto side : { DiodeModel::A, DiodeModel::B })
                EXPECT_EQ (bank.find (rate, side), first.find (rate, side)) << rate;
    EXPECT_EQ (first.find (44100.0, DiodeModel::B), ClipperTableBank::sharedTable (DiodeModel::B, 44100.0).get ());
    EXPECT_NE (first.find (44100.0, DiodeModel::A), first.find (44100.0, DiodeModel::B));
}
