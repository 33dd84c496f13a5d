/*
 * Builds the clipper lookup table by sampling a negative-side and a positive-side DiodeTable over
 * [-10, 10]. It also keeps a process-wide cache of solved tables keyed by positive diode and rate.
 * ClipperTableBank::prepare takes four cached tables from it (diodes A and B at the host rate and
 * twice it), and find hands out raw pointers to them, which the cache's shared pointers keep alive
 * for the whole process.
 */
#include "dsp/ClipperTable.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

ClipperTable::ClipperTable () :
    positive (low, high),
    negative (low, high),
    numEntries (DiodeTable::lengthForRange (low, high))
{
    // One slot past numEntries is allocated and left at 0; build never writes it, so it stays the
    // trailing zero that paddedEntries promises.
    entries.assign ((size_t) numEntries + 1, 0.0f);
    setDiodes (DiodeModel::A, DiodeModel::N);
}

void ClipperTable::setDiodes (DiodeModel positiveSide, DiodeModel negativeSide) noexcept
{
    positiveModel = positiveSide;
    negativeModel = negativeSide;
    positive.setDiode (positiveSide);
    negative.setDiode (negativeSide);
}

void ClipperTable::setCoefficient (double G) noexcept
{
    positive.setCoefficient (G);
    negative.setCoefficient (G);
}

void ClipperTable::build () noexcept
{
    positive.build ();
    negative.build ();

    const int n = numEntries;
    const float step = 20.0f / (float) n;
    for (int i = 0; i < n; ++i)
    {
        const float v = -10.0f + step * (float) i;
        // Inputs below 0 read the negative half; 0 and above read the positive half.
        const DiodeTable& half = std::signbit (v) ? negative : positive;
        entries[(size_t) i] = half.read (v);
    }
}

bool ClipperTable::sameEntriesAs (const ClipperTable& other) const noexcept
{
    return numEntries == other.numEntries &&
           std::memcmp (entries.data (), other.entries.data (), sizeof (float) * (size_t) numEntries) == 0;
}

std::shared_ptr<const ClipperTable> ClipperTableBank::sharedTable (DiodeModel positiveSide, double rate)
{
    // Kept for the life of the process: a host rarely uses more than a few
    // rates, and a table is about 27 kB.
    static std::mutex lock;
    static std::map<std::pair<DiodeModel, double>, std::shared_ptr<const ClipperTable>> solved;

    const std::lock_guard<std::mutex> guard (lock);
    // operator[] inserts an empty pointer for a new key, so the first caller solves the table
    // while the lock makes later callers wait. Rates are matched by exact equality.
    auto& table = solved[{ positiveSide, rate }];
    if (table == nullptr)
    {
        auto fresh = std::make_shared<ClipperTable> ();
        fresh->setDiodes (positiveSide, DiodeModel::N);
        fresh->setCoefficient (DiodeTable::prewarpedCoefficient (rate));
        fresh->build ();
        table = std::move (fresh);
    }
    return table;
}

void ClipperTableBank::prepare (double hostRate)
{
    if (hostRate == preparedHostRate)
        return;

    rates = { hostRate, 2.0 * hostRate };
    const DiodeModel positiveSides[2] = { DiodeModel::A, DiodeModel::B };
    for (size_t r = 0; r < rates.size (); ++r)
        for (size_t t = 0; t < 2; ++t)
            tables[r][t] = sharedTable (positiveSides[t], rates[r]);
    preparedHostRate = hostRate;
}

const ClipperTable* ClipperTableBank::find (double rate, DiodeModel positiveSide) const noexcept
{
    // Diode N is never cached as a positive side, and a bank whose host rate is still 0 finds
    // nothing.
    if (preparedHostRate <= 0.0 || positiveSide == DiodeModel::N)
        return nullptr;

    for (size_t r = 0; r < rates.size (); ++r)
        if (rates[r] == rate)
            return tables[r][positiveSide == DiodeModel::A ? 0 : 1].get ();

    return nullptr;
}
