/*
 * Unit tests for the storage XML reader. parseXmlText must accept well-formed documents, including
 * a prolog, comments, entity and character references, quoted '>' and moderate nesting. It must
 * return null for empty, malformed, truncated or overly deep text and for any document type.
 * Further tests check that readLeadingInt clamps to the int range, that readDouble reads like the
 * framework while huge exponents saturate, and that readDoubleAttribute falls back only when an
 * attribute is missing.
 */
#include "storage/XmlReading.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

using korvinate::parseXmlText;
using korvinate::readLeadingInt;

namespace
{
std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    // The length is passed explicitly so that a test can include bytes after a zero byte.
    return parseXmlText (text.data (), text.size ());
}

// Builds depth opening tags followed by as many closing ones; for example, nested (2) gives
// <a><a></a></a>.
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}
} // namespace

TEST (XmlReading, AcceptsOrdinaryDocuments)
{
    const std::string cases[] = {
        "<Scorchbox_Preset Gain=\"0.5\"/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Scorchbox_Preset presetName=\"Caf\xc3\xa9 "
        "\xe2\x82\xac\"/>\r\n",
        "<!-- a comment --><A><B/><C x=\"&lt;&amp;&#38;&#x20AC;&quot;&apos;&gt;\"/></A>",
        nested (20),
        "<?xml version=\"1.0\"?>\r\n<!-- > --><A x='a>\"' y=\"'\"/>\r\n<!-- trailing -->\r\n",
    };

    for (const auto& text : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_NE (parse (text), nullptr);
    }
    // Checks that the encoded value is decoded as UTF-8, not merely that the document parsed.
    EXPECT_EQ (parse (cases[1])->getStringAttribute ("presetName"),
               juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x82\xac"));
}

TEST (XmlReading, RefusesTextThatIsUnsafeOrBroken)
{
    // Every case must yield null. The deep nesting case pairs with the 20-level document accepted
    // above.
    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "truncated UTF-8 at the end", "<A x=\"\xe2\x82" },
        { "stray continuation byte", "<A x=\"\x80\"/>" },
        { "overlong lead byte", "<A x=\"\xf8\x88\x80\x80\x80\"/>" },
        { "document type", "<!DOCTYPE A [<!ENTITY e \"&e;&e;\">]><A x=\"&e;\"/>" },
        { "document type, lower case", "<!doctype A><A/>" },
        // The framework's parser never returns from this one.
        { "processing instruction and text inside the root", "<A><?p?>x</A>" },
        // The framework's parser reads past the end after a broken character reference.
        { "character reference without digits", "<A x=\"Caf &#x/>19AC;\"></A>" },
        { "character reference without semicolon", "<A>&#65</A>" },
        { "unknown named reference", "<A x=\"&nbsp;\"/>" },
        { "bare ampersand", "<A x=\"a & b\"/>" },
        { "deep nesting", nested (100000) },
        { "many siblings", "<A>" + std::string (200, ' ') + nested (1) +
                               []
                               {
                                   std::string s;
                                   for (int i = 0; i < 100; ++i)
                                       s += "<b/>";
                                   return s;
                               }() +
                               "</A>" },
        { "unclosed", "<A><B>" },
        // The framework's parser returns what it has read of a truncated root tag.
        { "ends after an attribute", "<?xml version=\"1.0\"?><Scorchbox_Preset Gain=\"0.9\"" },
        { "ends inside a value", "<Scorchbox_Preset Gain=\"0.9" },
        { "ends inside a quoted '>'", "<Scorchbox_Preset presetName=\"a>b" },
        { "ends after '='", "<Scorchbox_Preset Gain=" },
        { "ends after the tag name", "<?xml version=\"1.0\"?> <Scorchbox_Preset " },
        { "ends inside the end tag", "<A><B/></A" },
        { "ends inside the prolog", "<?xml version=\"1.0\"?><!-- <A/>" },
        { "text after the root", "<A/>trailing" },
        { "not XML", "hello" },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (parse (text), nullptr);
    }
}

TEST (XmlReading, StopsAtAZeroByte)
{
    // The text is 19 bytes: the 10-character element, a zero byte at offset 10, seven letters and
    // a final 0xff byte. Parsing must stop at the zero byte and ignore everything after it.
    const std::string text ("<A x=\"1\"/>\0garbage\xff", 19);
    const auto element = parse (text);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getIntAttribute ("x"), 1);
    // A null pointer gives null whatever length is passed with it.
    EXPECT_EQ (parseXmlText (nullptr, 10), nullptr);
}

TEST (XmlReading, LeadingIntegersSaturate)
{
    // Leading spaces are skipped and reading stops at the first non-digit, so 3.7 gives 3. A
    // leading plus sign is not accepted. Values past the int range clamp, so 2147483648 gives
    // INT_MAX.
    const std::pair<const char*, int> cases[] = {
        { "3", 3 },
        { "3.7", 3 },
        { "  42abc", 42 },
        { "-5", -5 },
        { "", 0 },
        { "x1", 0 },
        { "+1", 0 },
        { "2147483647", INT_MAX },
        { "2147483648", INT_MAX },
        { "99999999999999999999", INT_MAX },
        { "-2147483648", INT_MIN },
        { "-99999999999999999999", INT_MIN },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (readLeadingInt (text), expected);
    }
}

TEST (XmlReading, DecimalValuesReadLikeTheFrameworkWithoutOverflowing)
{
    const double inf = std::numeric_limits<double>::infinity ();
    // Huge exponents saturate instead of overflowing: 1e99999999999 is infinity and 1e-99999999999
    // is zero. Leading zeros in an exponent are ordinary digits, so 1e000000000000000000005 is
    // 1e5. Text with no mantissa before the e reads as 0.
    const std::pair<const char*, double> cases[] = {
        { "0.25", 0.25 },
        { " 0.5x", 0.5 },
        { "2.5E+3", 2500.0 },
        { "-1.5e-2", -0.015 },
        { "abc", 0.0 },
        { "", 0.0 },
        { "1.2.3", 1.2 },
        { "-inf", -inf },
        { "1e400", inf },
        { "1e-400", 0.0 },
        { "1e000000000000000000005", 1.0e5 },
        { "1e99999999999", inf },
        { "-1e99999999999", -inf },
        { "1e-99999999999", 0.0 },
        { "0.000001e+99999999999x", inf },
        { "e99999999999", 0.0 },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (korvinate::readDouble (text), expected);
    }
    // NaN never compares equal to itself, so only its NaN-ness is checked.
    EXPECT_TRUE (std::isnan (korvinate::readDouble ("nan")));

    const auto element = juce::parseXML ("<A x=\"0.75\" empty=\"\"/>");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (korvinate::readDoubleAttribute (*element, "x", 0.5), 0.75);
    // A present but empty attribute reads as 0.0, not the fallback; only a missing attribute gives
    // the fallback.
    EXPECT_EQ (korvinate::readDoubleAttribute (*element, "empty", 0.5), 0.0);
    EXPECT_EQ (korvinate::readDoubleAttribute (*element, "missing", 0.5), 0.5);
}
