#pragma once

namespace testsupport
{
// The loudest output the pedal can produce from input peaks of up to 0.5 at
// any setting with the output gain at or below 0 dB. The clipping stages hold
// the circuit near its rails, so the figure is a wide margin above the largest
// peak measured over every circuit with every pot and the input gain at their
// ends (SignalPath.OutputStaysWithinTheCircuitsReach), and far below what
// garbage reads produce (a +43 dBFS burst is about 141). The loudest corner
// measured reaches about 6.8 (+16.6 dBFS).
constexpr float circuitCeiling = 16.0f;
} // namespace testsupport
