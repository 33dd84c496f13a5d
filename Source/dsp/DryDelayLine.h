#pragma once

#include <cstddef>
#include <vector>

// Latency-compensated copy of the dry input: in HQ the wet path is late by the
// oversampler's fractional latency, so the dry signal is read that far back.
// Storage is reserved up front so that resizing on the audio thread (an HQ
// switch) never allocates.
class DryDelayLine
{
public:
    // Reserve room for the largest size any later prepare() can ask for.
    void allocate (int maximumSize);

    // size = integer part of 10 ms at the processing rate; clears the line.
    void prepare (int newSize);
    // The same, reallocating in place (the reference the tests compare with).
    void prepareReallocating (int newSize);

    // Linear-interpolated read `delay` samples back; read before writing the
    // same sample, so a delay of 1 returns the previous sample.
    float read (float delay) const noexcept
    {
        if (size <= 0)
            return 0.0f;

        const float fsize = (float) size;
        float position = (float) writeIndex - delay;
        if (position >= fsize)
            position -= fsize;
        if (position < 0.0f)
            position += fsize;

        int i0 = (int) position;
        const float frac = position - (float) i0;
        while (i0 >= size)
            i0 -= size;
        while (i0 < 0)
            i0 += size;
        int i1 = i0 + 1;
        while (i1 >= size)
            i1 -= size;

        return (1.0f - frac) * buffer[(std::size_t) i0] + frac * buffer[(std::size_t) i1];
    }

    void write (float sample) noexcept
    {
        if (size <= 0)
            return;
        // The write index stays within [0, size], so the remainder is only
        // needed at the end of the line.
        const int index = writeIndex < size ? writeIndex : writeIndex % size;
        buffer[(std::size_t) index] = sample;
        writeIndex = index + 1;
    }

    int getSize () const noexcept { return size; }
    int getWriteIndex () const noexcept { return writeIndex; }

private:
    std::vector<float> buffer;
    int size = 0;
    int writeIndex = 0;
};
