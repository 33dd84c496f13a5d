#pragma once

#include "news/ScrambledText.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvinate
{
// A string literal XOR-scrambled at compile time, so that only the scrambled
// bytes end up in the binary; reveal () unscrambles it when it is needed.
template <std::size_t N> class ScrambledLiteral
{
public:
    static constexpr std::uint8_t key = 0x5c;

    constexpr explicit ScrambledLiteral (const char (&text)[N])
    {
        for (std::size_t i = 0; i + 1 < N; ++i)
            bytes[i] = static_cast<std::uint8_t> (static_cast<std::uint8_t> (text[i]) ^ key);
    }

    juce::String reveal () const { return ScrambledText (bytes.data (), bytes.size (), key).reveal (); }
    constexpr const std::array<std::uint8_t, N - 1>& scrambledBytes () const noexcept { return bytes; }

private:
    std::array<std::uint8_t, N - 1> bytes{};
};
} // namespace korvinate
