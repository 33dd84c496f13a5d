#include "news/ScrambledText.h"

#include "news/NewsServiceBytes.h"

namespace korvinate
{
ScrambledText::ScrambledText (const std::uint8_t* scrambledBytes, std::size_t length, std::uint8_t scrambleKey) :
    bytes (scrambledBytes, scrambledBytes + length),
    key (scrambleKey)
{
}

ScrambledText ScrambledText::fromPlainText (const juce::String& plainText)
{
    const auto utf8 = plainText.toStdString ();
    std::vector<std::uint8_t> scrambled;
    scrambled.reserve (utf8.size ());
    for (const auto c : utf8)
        scrambled.push_back (static_cast<std::uint8_t> (static_cast<std::uint8_t> (c) ^ newsbytes::key));
    return { scrambled.data (), scrambled.size (), newsbytes::key };
}

juce::String ScrambledText::reveal () const
{
    std::string plain;
    plain.reserve (bytes.size ());
    for (const auto b : bytes)
        plain.push_back (static_cast<char> (b ^ key));
    return juce::String::fromUTF8 (plain.data (), static_cast<int> (plain.size ()));
}
} // namespace korvinate
