/*
 * Builds each embedded font from the bytes compiled into the binary the first time its getter
 * runs. The function-local static then keeps that typeface alive and returns the same pointer to
 * every later caller.
 */
#include "widgets/QV_Typefaces.h"

#include <BinaryData.h>

namespace korvinate
{

namespace
{
juce::Typeface::Ptr fromResource (const char* data, int size)
{
    // The resource size comes as an int and is widened to the size_t the typeface factory takes.
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}
} // namespace

juce::Typeface::Ptr QV_Typefaces::getRegular ()
{
    // C++ runs this initialisation once, even if two threads make the first call together.
    static const juce::Typeface::Ptr face = fromResource (BinaryData::OpenSansRegular_ttf,
                                                          BinaryData::OpenSansRegular_ttfSize);
    return face;
}

juce::Typeface::Ptr QV_Typefaces::getBold ()
{
    static const juce::Typeface::Ptr face = fromResource (BinaryData::OpenSansBold_ttf, BinaryData::OpenSansBold_ttfSize);
    return face;
}

juce::Typeface::Ptr QV_Typefaces::getIcons ()
{
    static const juce::Typeface::Ptr face = fromResource (BinaryData::FontAwesome_ttf, BinaryData::FontAwesome_ttfSize);
    return face;
}

} // namespace korvinate
