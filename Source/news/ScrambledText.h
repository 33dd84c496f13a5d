#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvinate
{
// Text kept XOR-scrambled with a one-byte key, so that the service address and
// credentials do not show up as plain strings in the binary.
class ScrambledText
{
public:
    ScrambledText () = default;
    ScrambledText (const std::uint8_t* scrambledBytes, std::size_t length, std::uint8_t key);

    // Scrambles UTF-8 text at run time with the build's key.
    static ScrambledText fromPlainText (const juce::String& plainText);

    juce::String reveal () const;
    bool isEmpty () const noexcept { return bytes.empty (); }

private:
    std::vector<std::uint8_t> bytes;
    std::uint8_t key = 0;
};
} // namespace korvinate
