/*
 * Sizes the delay line's storage: allocate only grows the buffer, prepare reuses it and clears
 * just the first size samples, and prepareReallocating always replaces it.
 */
#include "dsp/DryDelayLine.h"

#include <algorithm>

void DryDelayLine::allocate (int maximumSize)
{
    if ((int) buffer.size () < maximumSize)
        buffer.resize ((size_t) maximumSize);
}

void DryDelayLine::prepare (int newSize)
{
    if (newSize > (int) buffer.size ())
        buffer.resize ((size_t) newSize); // only when allocate() was not told enough
    size = newSize;
    std::fill (buffer.begin (), buffer.begin () + size, 0.0f);
    writeIndex = 0;
}

void DryDelayLine::prepareReallocating (int newSize)
{
    std::vector<float> fresh ((size_t) (newSize > 0 ? newSize : 0), 0.0f);
    buffer.swap (fresh);
    size = newSize;
    writeIndex = 0;
}
