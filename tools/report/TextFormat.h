#pragma once

#include <iomanip>
#include <sstream>
#include <string>

namespace korvinate
{
// Right-aligned fixed-point number for the report tables. Levels far below
// anything audible are shown as "-inf" rather than as huge negative numbers.
inline std::string number (double value, int width, int decimals = 1)
{
    std::ostringstream s;
    if (value <= -200.0)
        s << std::setw (width) << "-inf";
    else
        s << std::setw (width) << std::fixed << std::setprecision (decimals) << value;
    return s.str ();
}

inline std::string leftColumn (const std::string& text, int width)
{
    std::ostringstream s;
    s << std::left << std::setw (width) << text;
    return s.str ();
}

inline std::string modeName (bool hq)
{
    return hq ? "HQ" : "standard";
}

// "c0.standard", "c2.hq": how summary.txt keys name a pedal setting.
inline std::string pedalKey (int circuit, bool hq)
{
    return "c" + std::to_string (circuit) + "." + (hq ? "hq" : "standard");
}

// A knob setting as a whole percentage, for summary keys: 0.5 -> "50".
inline std::string percentKey (double value)
{
    return std::to_string (static_cast<int> (value * 100.0 + 0.5));
}
} // namespace korvinate
