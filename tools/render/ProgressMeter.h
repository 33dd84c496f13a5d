#pragma once

#include <cstdint>
#include <ostream>

namespace korvinate
{
// Shows how far a render has got: a bar redrawn in place on a terminal, or a
// line per tenth when the stream goes to a file or a pipe.
class ProgressMeter
{
public:
    ProgressMeter (std::ostream& stream, bool isTerminal, std::int64_t total, bool enabled);

    void update (std::int64_t done);
    void finish ();

    static constexpr int barWidth = 40;

private:
    std::ostream& out;
    bool terminal, enabled;
    std::int64_t total;
    int lastShown = -1;
};
} // namespace korvinate
