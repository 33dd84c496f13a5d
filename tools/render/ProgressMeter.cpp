/*
 * Turns a count of work done into a whole percentage and writes it only when the shown value
 * changes: a bar redrawn in place on a terminal, otherwise one line per further tenth. finish
 * forces 100% and ends the bar's line.
 */
#include "ProgressMeter.h"

#include <algorithm>
#include <string>

namespace korvinate
{
ProgressMeter::ProgressMeter (std::ostream& stream, bool isTerminal, std::int64_t totalWork, bool show) :
    out (stream), terminal (isTerminal), enabled (show && totalWork > 0), total (totalWork)
{
}

void ProgressMeter::update (std::int64_t done)
{
    if (! enabled)
        return;

    const int percent = static_cast<int> (std::clamp<std::int64_t> (done * 100 / total, 0, 100));

    if (terminal)
    {
        if (percent == lastShown)
            return;

        const int filled = percent * barWidth / 100;
        out << "\rrendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), '-')
            << "] " << percent << "%" << std::flush;
    }
    else
    {
        // Percentages round down to a tenth; for example, 37% prints "rendering 30%" once, and 0%
        // is never printed.
        const int tenth = percent / 10 * 10;

        if (tenth <= lastShown || tenth == 0)
            return;

        out << "rendering " << tenth << "%\n" << std::flush;
        lastShown = tenth;
        return;
    }

    lastShown = percent;
}

void ProgressMeter::finish ()
{
    if (! enabled)
        return;

    update (total);

    if (terminal)
        out << "\n" << std::flush;
}
} // namespace korvinate
