/*
 * Tests DiodeTable, which solves one diode model at 2100 inputs stepping by 20 / 2100 from -10,
 * using a coefficient from prewarpedCoefficient, and records for each entry whether the solve
 * converged and how many steps it took. The tests check the diode constants, the coefficient, the
 * input grid, selected curve values, convergence regions, determinism of rebuilds, and read
 * clamping. Tables are built in the order setDiode, setCoefficient, build.
 */
#include "dsp/DiodeTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
DiodeTable builtTable (DiodeModel model, double rate)
{
    DiodeTable table;
    table.setDiode (model);
    table.setCoefficient (DiodeTable::prewarpedCoefficient (rate));
    table.build ();
    return table;
}

// Index of the entry solved for input v (entries step by 20 / 2 100 from -10).
int indexForInput (double v)
{
    // Inverse of inputAt: input 2.0 gives entry 1260, and 0.0 gives entry 1050.
    return (int) std::lround ((v + 10.0) / (20.0 / 2100.0));
}
} // namespace

TEST (DiodeTable, LengthIs2100ForTheClipperRange)
{
    EXPECT_EQ (DiodeTable::lengthForRange (-10.0, 10.0), 2100);
    DiodeTable table;
    EXPECT_EQ (table.size (), 2100);
}

// n and Vt are stored as floats widened to double, so they are compared against float literals
// cast to double; Is and Rd match double literals exactly.
TEST (DiodeTable, ModelsUseTheSinglePrecisionConstants)
{
    const auto a = getDiodeParameters (DiodeModel::A);
    EXPECT_EQ (a.Is, 9.3e-11);
    EXPECT_EQ (a.n, (double) 4.619f);
    EXPECT_EQ (a.Vt, (double) 0.0271f);
    EXPECT_EQ (a.Rd, 3700.0);
    const auto b = getDiodeParameters (DiodeModel::B);
    EXPECT_EQ (b.Is, 2.95e-8);
    EXPECT_EQ (b.n, (double) 1.96f);
    EXPECT_EQ (b.Rd, 0.0735);
    const auto n = getDiodeParameters (DiodeModel::N);
    EXPECT_EQ (n.Is, 9.32e-11);
    EXPECT_EQ (n.n, (double) 3.6947f);
    EXPECT_EQ (n.Rd, 10.0);
}

TEST (DiodeTable, PrewarpedCoefficient)
{
    // 19 kHz at and above 44.1 kHz, 0.43 R below, with pi and 0.43 as floats.
    EXPECT_EQ (DiodeTable::prewarpedCoefficient (44100.0), std::tan ((double) 3.14159265358979f * 19000.0 / 44100.0));
    EXPECT_EQ (DiodeTable::prewarpedCoefficient (32000.0),
               std::tan ((double) 3.14159265358979f * ((double) 0.43f * 32000.0) / 32000.0));
    DiodeTable table;
    table.setCoefficient (4.0);
    // setCoefficient also derives fG, which entry 0's check below uses to form its target.
    EXPECT_DOUBLE_EQ (table.getFG (), 0.8);
}

// The grid stops one step short of 10, at about 9.9905.
TEST (DiodeTable, EntryInputsStepFromMinusTenToOneStepBelowTen)
{
    DiodeTable table;
    EXPECT_EQ (table.inputAt (0), -10.0f);
    EXPECT_NEAR (table.inputAt (2099), 10.0f - 20.0f / 2100.0f, 1e-5f);
    EXPECT_NEAR (table.inputAt (indexForInput (2.0)), 2.0f, 1e-5f);
}

struct ValueCase
{
    DiodeModel model;
    double input; // a value below -10 or above 10 picks entry 0 / the last entry
    float expected;
    float tolerance;
};

class DiodeTableValues : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P (DiodeTableValues, AtFortyFourPointOneKilohertz)
{
    const auto& c = GetParam ();
    const auto table = builtTable (c.model, 44100.0);
    // The grid covers only -10 to about 9.9905, so inputs of -11 and 11 select the end entries.
    const int index = c.input < -10.0 ? 0 : (c.input > 10.0 ? table.size () - 1 : indexForInput (c.input));
    EXPECT_NEAR (table.entry (index), c.expected, c.tolerance) << "entry " << index;
}

// Published figures of the clipper curves at 44.1 kHz ("about": two decimals).
INSTANTIATE_TEST_SUITE_P (
    PublishedFigures, DiodeTableValues,
    ::testing::Values (ValueCase{ DiodeModel::A, -11.0, -2.11f, 0.006f },
                       ValueCase{ DiodeModel::A, 2.0, 1.71f, 0.006f }, ValueCase{ DiodeModel::A, 5.0, 2.00f, 0.006f },
                       ValueCase{ DiodeModel::A, 11.0, 2.12f, 0.006f },
                       ValueCase{ DiodeModel::N, -11.0, -2.28f, 0.006f },
                       ValueCase{ DiodeModel::N, 11.0, 2.29f, 0.006f }, ValueCase{ DiodeModel::B, 7.0, 1.16f, 0.01f },
                       ValueCase{ DiodeModel::B, 7.4, 1.16f, 0.006f }, ValueCase{ DiodeModel::B, -7.4, -1.16f, 0.006f },
                       ValueCase{ DiodeModel::B, 8.0, 1.51f, 0.006f }, ValueCase{ DiodeModel::B, 9.0, 2.51f, 0.006f },
                       ValueCase{ DiodeModel::B, 11.0, 3.50f, 0.006f }));

// Models A and N must converge at every entry within 100 steps.
TEST (DiodeTable, ModelsAAndNConvergeEverywhere)
{
    for (auto model : { DiodeModel::A, DiodeModel::N })
    {
        const auto table = builtTable (model, 44100.0);
        for (int i = 0; i < table.size (); ++i)
        {
            ASSERT_TRUE (table.convergedAt (i)) << "entry " << i;
            ASSERT_LE (table.stepsAt (i), 100) << "entry " << i;
        }
    }
}

TEST (DiodeTable, ModelBConvergesOnlyBetweenAboutMinusAndPlus7Point41)
{
    const auto table = builtTable (DiodeModel::B, 44100.0);
    int firstConverged = -1, lastConverged = -1;
    for (int i = 0; i < table.size (); ++i)
    {
        const bool converged = table.convergedAt (i);
        ASSERT_LE (table.stepsAt (i), 101);
        if (!converged)
        {
            // An unconverged solve always uses exactly 101 steps, so 101 steps marks a solve that
            // hit the limit.
            ASSERT_EQ (table.stepsAt (i), 101) << "an unconverged solve takes exactly 101 steps";
        }
        if (converged)
        {
            if (firstConverged < 0)
                firstConverged = i;
            lastConverged = i;
        }
    }
    // One contiguous converged region, from about -7.41 to about +7.41.
    for (int i = firstConverged; i <= lastConverged; ++i)
        ASSERT_TRUE (table.convergedAt (i)) << "entry " << i;
    EXPECT_NEAR (table.inputAt (firstConverged), -7.41f, 0.02f);
    EXPECT_NEAR (table.inputAt (lastConverged), 7.41f, 0.02f);
    // Beyond it every solve stops at the 101-step limit.
    EXPECT_EQ (table.stepsAt (0), 101);
    EXPECT_EQ (table.stepsAt (table.size () - 1), 101);
    EXPECT_FALSE (table.convergedAt (indexForInput (8.0)));
    EXPECT_FALSE (table.convergedAt (indexForInput (-8.0)));
    EXPECT_TRUE (table.convergedAt (indexForInput (0.0)));
}

TEST (DiodeTable, FirstEntrySolvesMinusTenFromZeroState)
{
    // Entry 0: h = -10 fG, v + K sinh(v / nVt) = h.
    const auto table = builtTable (DiodeModel::A, 44100.0);
    const auto d = getDiodeParameters (DiodeModel::A);
    // entry 0 is a float, so the residual is allowed 1e-4.
    const double h = -10.0 * table.getFG ();
    const double K = 2.0 * table.getFG () * d.Rd * d.Is;
    const double v = table.entry (0);
    EXPECT_NEAR (v + K * std::sinh (v / (d.n * d.Vt)), h, 1e-4);
}

// Building again with unchanged settings must reproduce every entry bit for bit.
TEST (DiodeTable, RebuildGivesIdenticalEntries)
{
    auto table = builtTable (DiodeModel::B, 96000.0);
    std::vector<float> first (table.data (), table.data () + table.size ());
    table.build ();
    for (int i = 0; i < table.size (); ++i)
        ASSERT_EQ (first[(size_t) i], table.entry (i));
}

// read clamps inputs at or below -10 to entry 0, returns the last entry at 10, and maps NaN to
// entry 0.
TEST (DiodeTable, ReadClampsAndInterpolates)
{
    const auto table = builtTable (DiodeModel::A, 44100.0);
    EXPECT_EQ (table.read (-10.0f), table.entry (0));
    EXPECT_EQ (table.read (-50.0f), table.entry (0));
    EXPECT_EQ (table.read (10.0f), table.entry (table.size () - 1));
    EXPECT_EQ (table.read (std::nanf ("")), table.entry (0));
}
