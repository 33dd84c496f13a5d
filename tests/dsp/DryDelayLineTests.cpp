/*
 * Checks a ring-buffer delay line. allocate reserves storage, and prepare sets the active size,
 * empties the line and resets the write index. write stores one sample, and read returns the value
 * a fractional number of samples back, interpolated linearly between the two neighbouring slots.
 * The read cases fill the line with a ramp, so each expected value follows from the delay alone.
 */
#include "dsp/DryDelayLine.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
// Writes the ramp 1, 2, ..., count: the sample d back then holds count + 1 - d.
void writeRamp (DryDelayLine& line, int count, float start = 1.0f)
{
    for (int i = 0; i < count; ++i)
        line.write (start + (float) i);
}

DryDelayLine preparedLine (int size)
{
    DryDelayLine line;
    line.allocate (size);
    line.prepare (size);
    return line;
}
} // namespace

// One read check: the line size, how many ramp samples were written, the delay asked for and the
// value expected.
struct ReadCase
{
    int size, written;
    float delay, expected;
};

// Lets the test framework print a failing case readably; the expected value is left out because
// the float comparison's message already shows it.
std::ostream& operator<< (std::ostream& os, const ReadCase& c)
{
    return os << "size " << c.size << ", " << c.written << " written, delay " << c.delay;
}

class DryDelayLineReads : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P (DryDelayLineReads, InterpolateBetweenNeighbouringSamples)
{
    const auto& c = GetParam ();
    auto line = preparedLine (c.size);
    writeRamp (line, c.written);
    EXPECT_FLOAT_EQ (line.read (c.delay), c.expected);
}

// With 29 samples in a line of 8 the write index has gone round three times. Delay 2.25 lies
// between 28 (delay 2) and 27 (delay 3), giving 27.75. Delay 0.5 mixes the newest sample, 29, with
// the slot a whole line back, 22, giving 25.5.
INSTANTIATE_TEST_SUITE_P (Wrapped, DryDelayLineReads,
                          ::testing::Values (ReadCase{ 8, 29, 1.0f, 29.0f },   // the previous sample
                                             ReadCase{ 8, 29, 2.0f, 28.0f },   //
                                             ReadCase{ 8, 29, 1.5f, 28.5f },   //
                                             ReadCase{ 8, 29, 2.25f, 27.75f }, //
                                             ReadCase{ 8, 29, 7.5f, 22.5f },   // the oldest pair
                                             ReadCase{ 8, 29, 8.0f, 22.0f },   // the whole line back
                                             ReadCase{ 8, 24, 1.25f, 23.75f }, // write index at the end of the line
                                             ReadCase{ 8, 25, 1.25f, 24.75f }, // read position wraps below zero
                                             ReadCase{ 8, 29, 0.5f, 25.5f }, // under one sample: blends with the oldest
                                             ReadCase{ 441, 1000, 1.6f, 999.4f },
                                             ReadCase{ 441, 1000, 440.75f, 560.25f },
                                             ReadCase{ 882, 5000, 1.6f, 4999.4f }));

INSTANTIATE_TEST_SUITE_P (NotYetFilled, DryDelayLineReads,
                          ::testing::Values (ReadCase{ 8, 5, 5.0f, 1.0f },
                                             ReadCase{ 8, 5, 5.5f, 0.5f }, // first sample next to an empty slot
                                             ReadCase{ 8, 5, 7.0f, 0.0f }, ReadCase{ 8, 0, 1.0f, 0.0f }));

// The index is 0 only on a fresh line: after 8 writes it stands at 8, not 0, and the ninth write
// moves it to 1.
TEST (DryDelayLine, WriteIndexRunsFromOneToTheSize)
{
    auto line = preparedLine (8);
    EXPECT_EQ (line.getWriteIndex (), 0);
    writeRamp (line, 8);
    EXPECT_EQ (line.getWriteIndex (), 8);
    line.write (9.0f);
    EXPECT_EQ (line.getWriteIndex (), 1);
}

TEST (DryDelayLine, PrepareEmptiesTheLineAndRestartsIt)
{
    // Resizing within the reserved storage behaves exactly like allocating a
    // fresh zero-filled line.
    DryDelayLine reused, fresh;
    // Allocated once at the largest size; every later prepare, including the smaller 480, stays
    // within this storage.
    reused.allocate (882);
    for (int size : { 441, 882, 441, 480 })
    {
        SCOPED_TRACE (size);
        writeRamp (reused, 1000, 7.0f);
        writeRamp (fresh, 1000, 7.0f);
        reused.prepare (size);
        fresh.prepareReallocating (size);
        EXPECT_EQ (reused.getSize (), size);
        EXPECT_EQ (reused.getWriteIndex (), 0);
        for (int d = 1; d <= size; ++d)
            ASSERT_EQ (reused.read ((float) d), 0.0f) << "delay " << d;

        writeRamp (reused, size / 2);
        writeRamp (fresh, size / 2);
        for (float d = 0.25f; d <= (float) size; d += 0.5f)
            ASSERT_EQ (reused.read (d), fresh.read (d)) << "delay " << d;
    }
}

TEST (DryDelayLine, EmptyLineReadsSilence)
{
    DryDelayLine line;
    // Prepared at size 0 with no allocate: the write leaves the index at 0 and the read returns
    // silence.
    line.prepare (0);
    line.write (1.0f);
    EXPECT_EQ (line.read (1.0f), 0.0f);
    EXPECT_EQ (line.getWriteIndex (), 0);
}
