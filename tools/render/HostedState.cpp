/*
 * Converts between the plug-in's own state chunk and the host state blocks that JUCE's VST3
 * hosting exchanges, and checks state files before they reach the plug-in. chunkFromVst3State
 * unwraps the base64 component data and cuts JUCE's private trailer off through
 * withoutPrivateData. vst3StateForChunk wraps a chunk the other way. problemWithState reads the
 * binary envelope by hand so it can name what is wrong, and it calls chunkFromVst3State to reach
 * the chunk inside a host state.
 */
#include "HostedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace korvinate::hostedstate
{
namespace
{
const char* const vst3StateTag = "VST3PluginState";
const char* const componentTag = "IComponent";
const char* const presetTag = "Scorchbox_Preset";
const char* const privateDataMagic = "JUCEPrivateData";
// A restore applies these attributes from a chunk, but they belong to the running plug-in, so
// chunkForPreset never takes them from a preset file.
const char* const hostStateAttributes[] = { "newCurrentWidth", "newCurrentHeight", "isHQ" };

// The component data without JUCE's private data at its end (unchanged when
// there is none or the trailer does not fit the data).
juce::MemoryBlock withoutPrivateData (const juce::MemoryBlock& component)
{
    const auto magicSize = std::strlen (privateDataMagic);
    const auto size = component.getSize ();
    const auto* bytes = static_cast<const char*> (component.getData ());

    // The removed tail is the zero word, the value tree of privateSize bytes, the size word and
    // the magic, so it is trailer plus privateSize bytes long. This size check keeps the reads
    // below in bounds.
    if (size < magicSize + 2 * sizeof (juce::uint64) ||
        std::memcmp (bytes + size - magicSize, privateDataMagic, magicSize) != 0)
        return component;

    const auto privateSize = juce::ByteOrder::littleEndianInt64 (bytes + size - magicSize - sizeof (juce::uint64));
    const auto trailer = (juce::uint64) magicSize + 2 * sizeof (juce::uint64);

    // Both sides are unsigned 64-bit, so a size word larger than the data leaves the block
    // unchanged instead of wrapping the subtraction.
    if (privateSize > size - trailer)
        return component;

    return juce::MemoryBlock (bytes, (size_t) (size - trailer - privateSize));
}
} // namespace

std::optional<juce::MemoryBlock> chunkFromVst3State (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData (), (int) hostState.getSize ());

    // A plain plug-in chunk also parses but fails this tag check. The editor controller data is
    // never read.
    if (xml == nullptr || !xml->hasTagName (vst3StateTag))
        return std::nullopt;

    auto* component = xml->getChildByName (componentTag);
    juce::MemoryBlock data;

    if (component == nullptr || !data.fromBase64Encoding (component->getAllSubText ()))
        return std::nullopt;

    return withoutPrivateData (data);
}

juce::MemoryBlock vst3StateForChunk (const juce::MemoryBlock& chunk)
{
    // A host state is passed on as it is and keeps its controller data. Any other block is wrapped
    // with only a component element and no private trailer.
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData (), (int) chunk.getSize ()))
        if (xml->hasTagName (vst3StateTag))
            return chunk;

    juce::XmlElement state (vst3StateTag);
    state.createNewChildElement (componentTag)->addTextElement (chunk.toBase64Encoding ());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

juce::String problemWithState (const juce::MemoryBlock& block)
{
    constexpr juce::uint32 envelopeMagic = 0x21324356; // "VC2!"
    const auto size = block.getSize ();
    const auto* bytes = static_cast<const char*> (block.getData ());

    // Eight header bytes (magic and 32-bit length) plus at least one byte of text.
    if (size < 9)
        return "is too short for a state (" + juce::String ((int) size) + " bytes)";

    if (juce::ByteOrder::littleEndianInt (bytes) != envelopeMagic)
        return "is not a state: it does not begin with the bytes \"VC2!\"";

    const auto length = (juce::uint64) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length == 0)
        return "holds an empty state";

    // size is at least 9 here, so size - 8 cannot wrap. A 100-byte block that announces 120 bytes
    // reports 92 following.
    if (length > size - 8)
        return "is cut short: its header announces " + juce::String ((juce::int64) length) +
               " bytes of XML, but only " + juce::String ((juce::int64) (size - 8)) + " follow";

    const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) length));

    if (xml == nullptr)
        return "holds XML that does not parse";

    if (xml->hasTagName (vst3StateTag))
    {
        // The chunk inside is checked by recursion and its message gets a prefix, e.g. is a VST3
        // host state whose plug-in data is cut short. An accepted inner chunk gives an empty
        // string.
        const auto chunk = chunkFromVst3State (block);

        if (!chunk)
            return "is a VST3 host state without the plug-in's component data";

        const auto inner = problemWithState (*chunk);
        return inner.isEmpty () ? juce::String () : "is a VST3 host state whose plug-in data " + inner;
    }

    if (!xml->hasTagName (presetTag))
        return "holds a <" + xml->getTagName () + "> element, not a Scorch Box state (<" + presetTag + ">)";

    return {};
}

std::unique_ptr<juce::XmlElement> presetElementOf (const juce::MemoryBlock& chunk)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData (), (int) chunk.getSize ());
    return xml != nullptr && xml->hasTagName (presetTag) ? std::move (xml) : nullptr;
}

juce::MemoryBlock chunkForPreset (const juce::XmlElement& preset, const juce::XmlElement* current)
{
    // For each host-state attribute the copy drops the preset's value and takes current's when
    // current has one. A preset with isHQ and a current element without it gives a chunk without
    // isHQ.
    juce::XmlElement element (preset);

    for (const auto* attribute : hostStateAttributes)
    {
        element.removeAttribute (attribute);

        if (current != nullptr && current->hasAttribute (attribute))
            element.setAttribute (attribute, current->getStringAttribute (attribute));
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (element, block);
    return block;
}
} // namespace korvinate::hostedstate
