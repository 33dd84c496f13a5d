#include "storage/XmlReading.h"

#include <cctype>
#include <cstring>
#include <limits>

namespace korvinate
{
namespace
{
// Our elements have no children; a generous bound keeps the parser's recursion shallow.
constexpr int maxElementOpenings = 64;

bool startsWithIgnoringCase (const char* text, size_t numBytes, const char* prefix)
{
    for (size_t i = 0; prefix[i] != 0; ++i)
        if (i >= numBytes || std::tolower ((unsigned char) text[i]) != std::tolower ((unsigned char) prefix[i]))
            return false;

    return true;
}

// Length of a well-formed reference starting at text[0] == '&' ("&amp;",
// "&#38;", "&#x26;" ...), or 0. The framework's parser reads past the end of
// the text after a malformed character reference such as "&#x/>".
size_t referenceLength (const char* text, size_t numBytes)
{
    for (const char* named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
    {
        const auto length = std::strlen (named);
        if (numBytes >= length && std::memcmp (text, named, length) == 0)
            return length;
    }

    size_t i = 1;
    if (i >= numBytes || text[i] != '#')
        return 0;
    ++i;
    const bool hex = i < numBytes && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    const size_t firstDigit = i;
    while (i < numBytes && i - firstDigit < 8 &&
           (hex ? std::isxdigit ((unsigned char) text[i]) : std::isdigit ((unsigned char) text[i])))
        ++i;
    if (i == firstDigit || i >= numBytes || text[i] != ';')
        return 0;
    return i + 1;
}

bool looksSafeToParse (const char* text, size_t numBytes)
{
    for (size_t i = 0; i < numBytes; ++i)
        if (text[i] == '&' && referenceLength (text + i, numBytes - i) == 0)
            return false;

    int openings = 0;

    for (size_t i = 0; i + 1 < numBytes; ++i)
    {
        if (text[i] != '<')
            continue;

        const char next = text[i + 1];

        if (startsWithIgnoringCase (text + i, numBytes - i, "<!DOCTYPE"))
            return false;

        // The framework's parser loops forever on a processing instruction
        // followed by text inside an element; none of our files has one there.
        if (next == '?' && openings > 0)
            return false;

        if (next != '/' && next != '!' && next != '?' && ++openings > maxElementOpenings)
            return false;
    }

    return true;
}

bool isXmlSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Moves `position` past the next `token` in the text; false when there is none.
bool skipPast (const char* text, size_t numBytes, const char* token, size_t& position)
{
    const auto tokenLength = std::strlen (token);

    for (size_t i = position; i + tokenLength <= numBytes; ++i)
    {
        if (std::memcmp (text + i, token, tokenLength) == 0)
        {
            position = i + tokenLength;
            return true;
        }
    }

    return false;
}

// The framework's parser accepts a document that ends inside the root's start
// tag (returning the attributes read so far) or inside the root's end tag, so a
// truncated file or state would apply half of itself. A complete document has a
// root start tag closed by '>' outside quotes and ends with '>' (white space aside).
bool isComplete (const char* text, size_t numBytes)
{
    size_t end = numBytes;

    while (end > 0 && isXmlSpace (text[end - 1]))
        --end;

    if (end == 0 || text[end - 1] != '>')
        return false;

    // Skip the prolog as the parser does: white space, comments and processing
    // instructions (the XML declaration among them).
    size_t i = 0;

    for (;;)
    {
        while (i < end && isXmlSpace (text[i]))
            ++i;

        if (startsWithIgnoringCase (text + i, end - i, "<!--"))
        {
            i += 4;

            if (!skipPast (text, end, "-->", i))
                return false;
        }
        else if (startsWithIgnoringCase (text + i, end - i, "<?"))
        {
            i += 2;

            if (!skipPast (text, end, "?>", i))
                return false;
        }
        else
            break;
    }

    if (i >= end || text[i] != '<')
        return false;

    char quote = 0;

    for (++i; i < end; ++i)
    {
        const char c = text[i];

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return true;
    }

    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlText (const char* text, size_t numBytes)
{
    if (text == nullptr || numBytes == 0)
        return {};

    // Everything after a zero byte is ignored, as the framework's string would.
    numBytes = strnlen (text, numBytes);

    if (numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max ())
        return {};

    // The framework's UTF-8 decoder reads past the end of a truncated sequence.
    if (!juce::CharPointer_UTF8::isValidString (text, (int) numBytes))
        return {};

    if (!looksSafeToParse (text, numBytes) || !isComplete (text, numBytes))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, (int) numBytes));
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file)
{
    if (!file.existsAsFile () || file.getSize () > maxXmlFileBytes)
        return {};

    juce::MemoryBlock data;

    if (!file.loadFileAsData (data) || (juce::int64) data.getSize () > maxXmlFileBytes)
        return {};

    auto* bytes = static_cast<const char*> (data.getData ());
    size_t size = data.getSize ();

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }

    return parseXmlText (bytes, size);
}

int readLeadingInt (const juce::String& text)
{
    auto p = text.getCharPointer ().findEndOfWhitespace ();
    const bool negative = *p == '-';

    if (negative)
        ++p;

    // Accumulate towards the sign so that the most negative int is reachable.
    constexpr long long limit = (long long) std::numeric_limits<int>::max () + 1;
    long long magnitude = 0;

    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = juce::jmin (limit, magnitude * 10 + (c - '0'));

    if (negative)
        return (int) -magnitude;

    return (int) juce::jmin (magnitude, limit - 1);
}

double readDouble (const juce::String& text)
{
    constexpr int maxExponentDigits = 9;

    // Find the exponent's digits the way the framework's reader walks the text.
    const auto start = text.getCharPointer ().findEndOfWhitespace ();
    auto p = start;

    if (*p == '-' || *p == '+')
        ++p;

    while (p.isDigit ())
        ++p;

    if (*p == '.')
    {
        ++p;

        while (p.isDigit ())
            ++p;
    }

    if (*p != 'e' && *p != 'E')
        return text.getDoubleValue ();

    ++p;

    if (*p == '-' || *p == '+')
        ++p;

    while (*p == '0')
        ++p;

    const auto digits = p;
    int numDigits = 0;

    while (p.isDigit () && numDigits <= maxExponentDigits)
    {
        ++p;
        ++numDigits;
    }

    if (numDigits <= maxExponentDigits)
        return text.getDoubleValue ();

    return (juce::String (start, digits) + juce::String::repeatedString ("9", maxExponentDigits)).getDoubleValue ();
}

double readDoubleAttribute (const juce::XmlElement& element, const juce::String& name, double fallback)
{
    return element.hasAttribute (name) ? readDouble (element.getStringAttribute (name)) : fallback;
}
} // namespace korvinate
