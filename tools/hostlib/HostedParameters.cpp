/*
 * Maps a hosted plug-in's parameters to and from plain ID strings, whatever form the hosting
 * format gives them. hostIdOf reads the wrapper's identifier, and matches compares it with an ID
 * string in three ways; find, idOf and describeAll are all built on matches. The object keeps only
 * a reference to the plug-in, so the plug-in must outlive it.
 */
#include "HostedParameters.h"

namespace korvinate
{
namespace
{
// The hosted-parameter interface is tried before the plain with-ID one. Any other parameter gets
// an empty string, which matches no non-empty ID.
juce::String hostIdOf (const juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID ();

    if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->getParameterID ();

    return {};
}
} // namespace

HostedParameters::HostedParameters (juce::AudioProcessor& hostedPlugin) : plugin (hostedPlugin) {}

const juce::StringArray& HostedParameters::scorchBoxIds ()
{
    static const juce::StringArray ids{ "POWER", "GAIN",  "BASS", "MID", "TREB", "VOL",
                                        "IGAIN", "OGAIN", "MIX",  "HQ",  "GATE", "MODS" };
    return ids;
}

// For example, a negative hashCode such as -5 becomes 0xFFFFFFFB as unsigned, and the mask leaves
// 0x7FFFFFFB.
juce::uint32 HostedParameters::vst3IdFor (const juce::String& parameterId)
{
    // JUCE's VST3 wrapper clears the top bit so that no host sees a negative ID.
    return static_cast<juce::uint32> (parameterId.hashCode ()) & 0x7fffffffu;
}

bool HostedParameters::matches (const juce::AudioProcessorParameter& parameter, const juce::String& parameterId)
{
    const auto hostId = hostIdOf (parameter);

    // The colon makes the suffix check exact: a URI ending ":IGAIN" ends with "GAIN" but not with
    // ":GAIN", so it never matches "GAIN".
    return hostId == parameterId || hostId.endsWith (":" + parameterId) ||
           hostId == juce::String (vst3IdFor (parameterId));
}

juce::AudioProcessorParameter* HostedParameters::find (const juce::String& parameterId) const
{
    // Without this guard, an empty ID would equal the empty hostIdOf of a parameter that has no
    // ID.
    if (parameterId.isEmpty ())
        return nullptr;

    // The first match in host order wins.
    for (auto* parameter : plugin.getParameters ())
        if (matches (*parameter, parameterId))
            return parameter;

    return nullptr;
}

juce::String HostedParameters::idOf (const juce::AudioProcessorParameter& parameter)
{
    // Known IDs are tried in list order. Anything else falls back to the raw host identifier, such
    // as a hash number or a URI.
    for (const auto& id : scorchBoxIds ())
        if (matches (parameter, id))
            return id;

    return hostIdOf (parameter);
}

juce::String HostedParameters::describeAll () const
{
    juce::StringArray entries;

    // The host wrapper's own bypass switch is no parameter of the plug-in.
    for (auto* parameter : plugin.getParameters ())
        if (parameter != plugin.getBypassParameter ())
            entries.add (idOf (*parameter) + " (" + parameter->getName (64) + ")");

    return entries.joinIntoString (", ");
}
} // namespace korvinate
