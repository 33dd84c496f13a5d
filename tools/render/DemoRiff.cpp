#include "DemoRiff.h"

#include "PluckedString.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace korvinate
{
namespace
{
constexpr double tempoBpm = 120.0;
constexpr double eighthSeconds = 60.0 / tempoBpm / 2.0;
constexpr double strumSpacingSeconds = 0.006;
constexpr double fadeOutSeconds = 0.4;

struct Hit
{
    int eighth;     // start, in eighth notes from the beginning
    int rootNote;   // MIDI note of the power chord's root
    int length;     // in eighth notes
    bool palmMuted; // chugs: dull, short, quieter
};

// Four bars in E minor: chugs on the open E answered by chords, ending on an
// open E5 left to ring.
constexpr std::array<Hit, 23> riff{ {
    { 0, 40, 1, true },   { 1, 40, 1, true },   { 2, 40, 1, true },   { 3, 40, 1, true },   { 4, 43, 2, false },
    { 6, 45, 2, false },  { 8, 40, 1, true },   { 9, 40, 1, true },   { 10, 40, 1, true },  { 11, 40, 1, true },
    { 12, 43, 2, false }, { 14, 46, 1, false }, { 15, 45, 1, false }, { 16, 40, 1, true },  { 17, 40, 1, true },
    { 18, 40, 1, true },  { 19, 40, 1, true },  { 20, 43, 2, false }, { 22, 45, 2, false }, { 24, 38, 1, true },
    { 25, 38, 1, true },  { 26, 50, 2, false }, { 28, 40, 4, false },
} };

double noteFrequency (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

// Three strings: root, fifth and octave, as a guitarist's power chord.
constexpr std::array<int, 3> chordIntervals{ 0, 7, 12 };
} // namespace

std::vector<float> DemoRiff::render ()
{
    const auto totalSamples = static_cast<std::size_t> (lengthSeconds * sampleRate);
    std::vector<float> output (totalSamples, 0.0f);

    std::vector<std::unique_ptr<PluckedString>> strings;
    for (std::uint32_t s = 0; s < chordIntervals.size (); ++s)
        strings.push_back (std::make_unique<PluckedString> (sampleRate, 1234u + s));

    // Events in time order: plucks at strum offsets, mutes at note ends.
    struct Event
    {
        std::size_t sample;
        int string;
        const Hit* hit; // nullptr: mute
    };
    std::vector<Event> events;

    auto toSample = [] (double seconds) { return static_cast<std::size_t> (std::lround (seconds * sampleRate)); };

    for (const auto& hit : riff)
    {
        const double start = hit.eighth * eighthSeconds;

        for (int s = 0; s < static_cast<int> (strings.size ()); ++s)
        {
            events.push_back ({ toSample (start + s * strumSpacingSeconds), s, &hit });

            if (hit.palmMuted)
                events.push_back ({ toSample (start + (hit.length - 0.1) * eighthSeconds), s, nullptr });
        }
    }

    std::stable_sort (events.begin (), events.end (),
                      [] (const Event& a, const Event& b) { return a.sample < b.sample; });

    std::size_t next = 0;

    for (std::size_t i = 0; i < totalSamples; ++i)
    {
        for (; next < events.size () && events[next].sample <= i; ++next)
        {
            const auto& event = events[next];
            auto& string = *strings[(size_t) event.string];

            if (event.hit == nullptr)
            {
                string.damp (0.03);
                continue;
            }

            const auto& hit = *event.hit;
            const double frequency = noteFrequency (hit.rootNote + chordIntervals[(size_t) event.string]);

            if (hit.palmMuted)
                string.pluck (frequency, 0.6f, 0.15f, 0.35);
            else
                string.pluck (frequency, 1.0f, 0.7f, 3.5);
        }

        float sum = 0.0f;
        for (auto& string : strings)
            sum += string->processSample ();

        output[i] = sum;
    }

    // Scale to a guitar's direct level and fade out the last chord.
    float peak = 1.0e-9f;
    for (const float sample : output)
        peak = std::max (peak, std::abs (sample));

    const auto fadeStart = totalSamples - toSample (fadeOutSeconds);

    for (std::size_t i = 0; i < totalSamples; ++i)
    {
        const float fade =
            i < fadeStart ? 1.0f : static_cast<float> (totalSamples - i) / static_cast<float> (totalSamples - fadeStart);
        output[i] *= peakLevel / peak * fade;
    }

    return output;
}
} // namespace korvinate
