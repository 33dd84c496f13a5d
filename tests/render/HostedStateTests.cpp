/*
 * Checks the hosted-state helpers against states built here by hand: binaryXml and vst3State
 * produce the binary XML that a plug-in or a VST3 host would store, and withPrivateData appends
 * JUCE's private-data trailer to a chunk. These blocks go into chunkFromVst3State and
 * vst3StateForChunk, which unwrap a chunk from a VST3PluginState and wrap one in it. They also go
 * into presetElementOf and chunkForPreset, which read a Scorchbox_Preset element and build a chunk
 * from a preset, and into problemWithState, which gives a reason text that is empty when the state
 * is usable. Each table-driven test runs its cases under SCOPED_TRACE so that a failure names its
 * case.
 */
#include "HostedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>

namespace hostedstate = korvinate::hostedstate;

namespace
{
// Parses the text and stores it in the binary form that copyXmlToBinary writes. When the text does
// not parse, the block stays empty.
juce::MemoryBlock binaryXml (const juce::String& text)
{
    const auto xml = juce::parseXML (text);
    juce::MemoryBlock block;

    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

    return block;
}

// The chunk has an editor width of 900 and isHQ 1.0, and the preset tests check that
// chunkForPreset carries exactly these two values over from it.
const juce::MemoryBlock pluginChunk =
    binaryXml ("<Scorchbox_Preset presetName=\"Lead\" Gain=\"0.8\" newCurrentWidth=\"900\" isHQ=\"1.0\"/>");

// What JUCE's VST3 wrapper appends to a plug-in's chunk: a zero word, the
// private value tree, the tree's size and the marker text.
juce::MemoryBlock withPrivateData (const juce::MemoryBlock& chunk, juce::int64 sizeField = -1)
{
    // The private tree is serialised first so that its size is known for the size field written
    // after it.
    juce::MemoryOutputStream tree;
    juce::ValueTree privateData ("JUCEPrivateData");
    privateData.setProperty ("Bypass", false, nullptr);
    privateData.writeToStream (tree);

    juce::MemoryOutputStream out;
    out.write (chunk.getData (), chunk.getSize ());
    out.writeInt64 (0);
    out.write (tree.getData (), tree.getDataSize ());
    // A negative sizeField (the default) writes the tree's real size. Any other value lets a test
    // announce a trailer that does not match the data, as the 1 << 20 case does.
    out.writeInt64 (sizeField >= 0 ? sizeField : (juce::int64) tree.getDataSize ());
    out << "JUCEPrivateData";
    return out.getMemoryBlock ();
}

// Puts the component chunk, base64-encoded, under IComponent, and leaves that child out when
// component is null. A three-byte controller state always goes under IEditController, and the
// whole element is stored as binary XML.
juce::MemoryBlock vst3State (const juce::MemoryBlock* component)
{
    juce::XmlElement state ("VST3PluginState");

    if (component != nullptr)
        state.createNewChildElement ("IComponent")->addTextElement (component->toBase64Encoding ());

    state.createNewChildElement ("IEditController")->addTextElement (juce::MemoryBlock ("ctl", 3).toBase64Encoding ());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}
} // namespace

TEST (HostedState, TheChunkIsTakenFromTheComponentStateWithoutJucePrivateData)
{
    const auto privateData = withPrivateData (pluginChunk);
    // The trailer announces a 1 MiB tree, far more than follows the chunk. The expected result is
    // the whole block, trailer included, so the trailer is removed only when its size field fits
    // the data.
    const auto oversizedTrailer = withPrivateData (pluginChunk, 1 << 20);
    const juce::MemoryBlock tiny ("VC2!", 4);

    struct Case
    {
        const char* name;
        juce::MemoryBlock hostState;
        std::optional<juce::MemoryBlock> expected;
    };
    // The bare plug-in chunk is valid binary XML but not a VST3PluginState, so it yields nothing.
    // The same holds for a block too short to hold a header and for an empty one.
    const Case cases[] = {
        { "chunk and private data", vst3State (&privateData), pluginChunk },
        { "chunk only", vst3State (&pluginChunk), pluginChunk },
        { "trailer larger than the data is kept", vst3State (&oversizedTrailer), oversizedTrailer },
        { "no component state", vst3State (nullptr), std::nullopt },
        { "the plug-in's own chunk", pluginChunk, std::nullopt },
        { "not binary XML", tiny, std::nullopt },
        { "empty", juce::MemoryBlock (), std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto chunk = hostedstate::chunkFromVst3State (c.hostState);
        // ASSERT returns from the whole test on a mismatch, so *c.expected is never read when it
        // is empty.
        ASSERT_EQ (chunk.has_value (), c.expected.has_value ());

        if (chunk)
        {
            EXPECT_TRUE (*chunk == *c.expected);
        }
    }
}

TEST (HostedState, ChunksAreWrappedAsComponentStateAndHostStatesPassThrough)
{
    // Wrapping a bare chunk must give a VST3PluginState with only the component part and no
    // IEditController child.
    const auto wrapped = hostedstate::vst3StateForChunk (pluginChunk);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData (), (int) wrapped.getSize ());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VST3PluginState"));
    EXPECT_EQ (xml->getChildByName ("IEditController"), nullptr);

    const auto back = hostedstate::chunkFromVst3State (wrapped);
    ASSERT_TRUE (back.has_value ());
    EXPECT_TRUE (*back == pluginChunk);

    // Any bytes go through, not only Scorch Box chunks.
    const juce::MemoryBlock other ("\x00\x01\x02 other plug-in", 17);
    // The bytes begin with zeros and are not XML, so the round trip must treat the chunk as opaque
    // data. The length 17 counts the leading zero bytes that a C-string constructor would stop at.
    EXPECT_TRUE (*hostedstate::chunkFromVst3State (hostedstate::vst3StateForChunk (other)) == other);

    const auto hostState = vst3State (&pluginChunk);
    // A block that already is a VST3 host state comes back unchanged instead of being wrapped a
    // second time.
    EXPECT_TRUE (hostedstate::vst3StateForChunk (hostState) == hostState);
}

TEST (HostedState, PresetChunksKeepTheCurrentEditorSizeAndHq)
{
    // The preset's own newCurrentWidth of 1200 and isHQ of 0.0 must give way to the current
    // chunk's 900 and 1.0. HQ, a preset control, stays at the preset's 0.0.
    const auto preset = juce::parseXML ("<Scorchbox_Preset presetName=\"Chug\" Gain=\"0.9\" HQ=\"0.0\" "
                                        "newCurrentWidth=\"1200\" isHQ=\"0.0\"/>");
    const auto current = hostedstate::presetElementOf (pluginChunk);
    ASSERT_NE (preset, nullptr);
    ASSERT_NE (current, nullptr);

    const auto withCurrent = hostedstate::presetElementOf (hostedstate::chunkForPreset (*preset, current.get ()));
    ASSERT_NE (withCurrent, nullptr);
    EXPECT_EQ (withCurrent->getStringAttribute ("presetName"), "Chug");
    EXPECT_EQ (withCurrent->getStringAttribute ("Gain"), "0.9");
    EXPECT_EQ (withCurrent->getStringAttribute ("HQ"), "0.0");
    EXPECT_EQ (withCurrent->getStringAttribute ("newCurrentWidth"), "900");
    EXPECT_EQ (withCurrent->getStringAttribute ("isHQ"), "1.0");
    EXPECT_FALSE (withCurrent->hasAttribute ("newCurrentHeight"));

    // Without a current chunk, the editor attributes are dropped rather than taken from the
    // preset.
    const auto alone = hostedstate::presetElementOf (hostedstate::chunkForPreset (*preset, nullptr));
    ASSERT_NE (alone, nullptr);
    EXPECT_EQ (alone->getStringAttribute ("Gain"), "0.9");
    EXPECT_FALSE (alone->hasAttribute ("newCurrentWidth"));
    EXPECT_FALSE (alone->hasAttribute ("isHQ"));
}

TEST (HostedState, OnlyScorchBoxChunksHoldAPresetElement)
{
    EXPECT_NE (hostedstate::presetElementOf (pluginChunk), nullptr);
    EXPECT_EQ (hostedstate::presetElementOf (binaryXml ("<Other Gain=\"0.5\"/>")), nullptr);
    // Keeps the first 20 bytes of a valid chunk, so the header announces more text than follows.
    EXPECT_EQ (hostedstate::presetElementOf (juce::MemoryBlock (pluginChunk.getData (), 20)), nullptr);
    EXPECT_EQ (hostedstate::presetElementOf (juce::MemoryBlock ()), nullptr);
}

TEST (HostedState, StatesThePluginWouldIgnoreAreNamedWithTheReason)
{
    // jmin keeps a cut longer than the block from reading past its end.
    const auto cut = [] (const juce::MemoryBlock& block, size_t size)
    { return juce::MemoryBlock (block.getData (), juce::jmin (size, block.getSize ())); };
    // "VC2!", the length, the text and a zero byte, as copyXmlToBinary writes them.
    const auto envelope = [] (const char* xmlText, int lengthField = -1)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        // A lengthField of zero or more overrides the real text length, so a case can announce an
        // empty state while text still follows.
        out.writeInt (lengthField >= 0 ? lengthField : (int) std::strlen (xmlText));
        out << xmlText;
        out.writeByte (0);
        return out.getMemoryBlock ();
    };
    // The 31 bytes are the 30-character element and a newline: plain text with no binary header.
    const juce::MemoryBlock text ("<Scorchbox_Preset Gain=\"0.5\"/>\n", 31);
    // A fixed seed gives the same noise on every run.
    juce::Random random (14);
    juce::MemoryBlock noise (256);
    random.fillBitsRandomly (noise.getData (), noise.getSize ());
    const auto innerCut = cut (pluginChunk, 20);
    const auto withPrivate = withPrivateData (pluginChunk);

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        const char* problem; // empty: a state the plug-in takes
    };
    // problem holds a fragment that the reason must contain. The chunk without its trailing zero
    // byte and every VST3 wrapping of a good chunk are accepted, and each wrapped state is judged
    // by the chunk inside it.
    const Case cases[] = {
        { "the plug-in's chunk", pluginChunk, "" },
        { "without its zero byte", cut (pluginChunk, pluginChunk.getSize () - 1), "" },
        { "a VST3 host state", vst3State (&pluginChunk), "" },
        { "with JUCE's private data", vst3State (&withPrivate), "" },
        { "eight bytes", cut (pluginChunk, 8), "too short" },
        { "cut short", cut (pluginChunk, 40), "cut short: its header announces" },
        { "a text file", text, "does not begin with the bytes \"VC2!\"" },
        { "random bytes", noise, "does not begin with" },
        { "length zero", envelope ("<Scorchbox_Preset/>", 0), "empty state" },
        { "no XML", envelope ("GAIN=0.8"), "does not parse" },
        { "another element", binaryXml ("<PLUGINSTATE Gain=\"1\"/>"), "<PLUGINSTATE>" },
        { "a VST3 state without component", vst3State (nullptr), "without the plug-in's component" },
        { "a VST3 state of another plug-in", vst3State (&text), "whose plug-in data is not a state" },
        { "a VST3 state with a cut chunk", vst3State (&innerCut), "whose plug-in data is cut short" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto problem = hostedstate::problemWithState (c.block);
        // An empty expected fragment means the state must be accepted. Streaming problem into the
        // failure message shows whatever reason was given instead.
        if (juce::String (c.problem).isEmpty ())
            EXPECT_TRUE (problem.isEmpty ()) << problem;
        else
            EXPECT_TRUE (problem.contains (c.problem)) << problem;
    }
}
