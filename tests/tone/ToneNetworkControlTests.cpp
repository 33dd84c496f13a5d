// Which way each pot turns the network: the circuit model's smoothers settle at
// sB = 1 - bass, sM = middle, sT = 1 - treble and sV = 1 - volume, so a knob
// turned up must raise its band.

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct PotDirectionCase
{
    const char* knob;
    PotPositions knobDown, knobUp; // the other pots mid-way
    double frequency;              // where the knob's band is measured
    double minimumRiseDb;
};

class ToneNetworkPots : public ::testing::TestWithParam<double>
{
};

TEST_P (ToneNetworkPots, EachKnobTurnedUpRaisesItsBand)
{
    const double rate = GetParam ();
    const auto network = preparedNetwork (rate);
    const PotDirectionCase cases[] = {
        { "bass", { 1.0, 0.5, 0.5, 0.0 }, { 0.0, 0.5, 0.5, 0.0 }, 80.0, 6.0 },
        { "middle", { 0.5, 0.0, 0.5, 0.0 }, { 0.5, 1.0, 0.5, 0.0 }, 700.0, 3.0 },
        { "treble", { 0.5, 0.5, 1.0, 0.0 }, { 0.5, 0.5, 0.0, 0.0 }, 5000.0, 6.0 },
        { "volume", { 0.5, 0.5, 0.5, 0.9 }, { 0.5, 0.5, 0.5, 0.0 }, 1000.0, 18.0 },
    };
    for (const auto& c : cases)
    {
        const double down = digitalLevelDb (network, c.knobDown, c.frequency, rate);
        const double up = digitalLevelDb (network, c.knobUp, c.frequency, rate);
        EXPECT_GT (up - down, c.minimumRiseDb) << c.knob << ": " << down << " dB turned down, " << up << " dB up";
    }
}

TEST_P (ToneNetworkPots, VolumeScalesTheWholeResponseAndFullyDownIsNearSilent)
{
    const double rate = GetParam ();
    const auto network = preparedNetwork (rate);
    const PotPositions full{ 0.3, 0.6, 0.2, 0.0 }, half{ 0.3, 0.6, 0.2, 0.5 }, off{ 0.3, 0.6, 0.2, 1.0 };

    // A buffered volume pot changes the level by the same amount at every frequency.
    const double step = digitalLevelDb (network, full, 1000.0, rate) - digitalLevelDb (network, half, 1000.0, rate);
    for (double frequency : { 50.0, 400.0, 3000.0, 12000.0 })
    {
        const double change =
            digitalLevelDb (network, full, frequency, rate) - digitalLevelDb (network, half, frequency, rate);
        EXPECT_NEAR (change, step, 1.0e-6) << frequency << " Hz";
    }
    EXPECT_LT (digitalLevelDb (network, off, 1000.0, rate), digitalLevelDb (network, full, 1000.0, rate) - 60.0);
}

TEST_P (ToneNetworkPots, TheDenominatorDoesNotDependOnVolume)
{
    const double rate = GetParam ();
    const auto network = preparedNetwork (rate);
    double aFull[ToneNetwork::order + 1], aOff[ToneNetwork::order + 1], b[ToneNetwork::order + 1];
    network.computeCoefficients (0.2, 0.7, 0.4, 0.0, aFull, b);
    network.computeCoefficients (0.2, 0.7, 0.4, 1.0, aOff, b);
    for (int k = 0; k <= ToneNetwork::order; ++k)
        EXPECT_EQ (aFull[k], aOff[k]) << "A" << k;
}

INSTANTIATE_TEST_SUITE_P (Rates, ToneNetworkPots, ::testing::Values (44100.0, 96000.0));
} // namespace
