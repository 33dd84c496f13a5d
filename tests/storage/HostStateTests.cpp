/*
 * Checks the byte block the processor hands a host through getStateInformation and how
 * setStateInformation reads it back. The block is the magic number, a little-endian 32-bit text
 * length, the XML text and one terminating zero byte. Fixture helpers build such blocks with any
 * length field and extract the text back out. Tests compare parameters by their float bit patterns
 * and feed damaged blocks that must leave the processor untouched. Others check how editor size
 * and HQ depend on their attributes, on the time since the last restore, on preset saving and on
 * the first prepareToPlay.
 */
#include "StorageTestSupport.h"

#include "storage/StateEnvelope.h"

#include <cstring>

using storagetest::attributeName;
using storagetest::parameter;
using storagetest::ScratchFolders;

namespace
{
class HostStateTest : public ScratchFolders
{
protected:
    // Returns the block exactly as a host would store it.
    static juce::MemoryBlock stateOf (ScorchboxAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Writes the length field separately from the text so tests can make it disagree with the real
    // size. The zero byte is always appended and is not counted in a correct length; for example,
    // a 35-character text with length 35 gives an 8 + 35 + 1 = 44-byte block.
    static juce::MemoryBlock blockWithText (const std::string& text, juce::uint32 lengthField)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) korvinate::stateMagicNumber);
        out.writeInt ((int) lengthField);
        out.write (text.data (), text.size ());
        out.writeByte (0);
        return block;
    }

    // Drops the 8-byte header and the trailing zero, so a 44-byte block yields 35 characters; the
    // block must be at least 9 bytes long.
    static std::string stateText (const juce::MemoryBlock& block)
    {
        return std::string (static_cast<const char*> (block.getData ()) + 8, block.getSize () - 9);
    }

    // Bit patterns make equality exact: 0 and -0 differ, and a NaN equals itself, unlike with a
    // float comparison.
    static std::array<juce::uint32, ParamIndex::count> bitsOf (ScorchboxAudioProcessor& processor)
    {
        std::array<juce::uint32, ParamIndex::count> bits{};
        for (int i = 0; i < ParamIndex::count; ++i)
        {
            const float v = parameter (processor, i).getValue ();
            std::memcpy (&bits[(size_t) i], &v, sizeof v);
        }
        return bits;
    }
};
} // namespace

TEST_F (HostStateTest, BlockIsTheBinaryXmlEnvelopeOfTheOneLineElement)
{
    ScorchboxAudioProcessor processor;
    const auto block = stateOf (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData ());

    // More than 9 bytes means at least one character of text between the header and the
    // terminator.
    ASSERT_GT (block.getSize (), 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    // The length field counts only the text: block size minus the 8-byte header and the zero byte.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize () - 9);
    EXPECT_EQ (bytes[block.getSize () - 1], 0);
    // With default values the text is a single line, and width 700, height 600 and isHQ follow the
    // parameter attributes.
    EXPECT_EQ (stateText (block),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Scorchbox_Preset presetName=\"\" majorVersion=\"1\" "
               "minorVersion=\"0\" revisionVersion=\"0\" Power=\"1.0\" Gain=\"0.5\" Bass=\"0.5\" Mid=\"0.5\" "
               "Treble=\"0.5\" Volume=\"0.5\" InputGain=\"0.5\" OutputGain=\"0.5\" Mix=\"1.0\" HQ=\"0.0\" "
               "NoiseGate=\"0.0\" CircuitType=\"0\" newCurrentWidth=\"700\" newCurrentHeight=\"600\" isHQ=\"0.0\"/>");
}

TEST_F (HostStateTest, RoundTripIsBitExactForEveryParameter)
{
    // Each row sets all parameters in index order. Values such as 1e-7, 0.123456789 and 22/23 come
    // back bit-exact only if the text keeps every significant float digit.
    const std::array<float, ParamIndex::count> valueSets[] = {
        { 0.0f, 0.37f, 1.0f, 0.123456789f, 1.0e-7f, 0.999999f, 0.25f, 0.75f, 0.1f, 1.0f, 0.0123f, 3.0f / 23.0f },
        { 1.0f, 1.0e-5f, 0.5f, 0.33333334f, 0.66666669f, 0.0f, 2.0e-6f, 0.9f, 0.0f, 0.0f, 1.0f, 1.0f },
        { 0.5f, 0.3f, 0.7f, 0.2f, 0.8f, 0.1f, 0.0001f, 0.999f, 0.4f, 0.6f, 0.05f, 22.0f / 23.0f },
    };

    for (const auto& values : valueSets)
    {
        ScorchboxAudioProcessor source;
        for (int i = 0; i < ParamIndex::count; ++i)
            parameter (source, i).setValue (values[(size_t) i]);
        // The ampersand, quotes and angle brackets must be escaped in the XML and restored
        // unchanged.
        source.currentPresetName = "Night & \"Day\" <1>";
        source.newCurrentWidth = 933;
        source.newCurrentHeight = 711;

        const auto block = stateOf (source);
        ScorchboxAudioProcessor restored;
        restored.setStateInformation (block.getData (), (int) block.getSize ());

        EXPECT_EQ (bitsOf (restored), bitsOf (source));
        EXPECT_EQ (restored.currentPresetName, source.currentPresetName);
        EXPECT_EQ (restored.newCurrentWidth, 933);
        EXPECT_EQ (restored.newCurrentHeight, 711);
    }
}

TEST_F (HostStateTest, BadBlocksChangeNothing)
{
    ScorchboxAudioProcessor reference;
    parameter (reference, ParamIndex::gain).setValue (0.9f);
    const auto good = stateOf (reference);

    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
    // Every truncation from the empty block up to the bare 8-byte header.
    for (size_t size = 0; size <= 8; ++size)
        cases.push_back ({ "first " + std::to_string (size) + " bytes", juce::MemoryBlock (good.getData (), size) });

    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData ())[0] = 'X';
    cases.push_back ({ "wrong magic", wrongMagic });

    const auto text = stateText (good);
    cases.push_back ({ "length 0", blockWithText (text, 0) });
    // Read as a signed 32-bit value, 0xffffffff is -1.
    cases.push_back ({ "negative length", blockWithText (text, 0xffffffffu) });
    cases.push_back ({ "unparsable text", blockWithText ("<?xml version=\"1.0\"?> <Scorchbox_Preset Gain=", 40) });
    cases.push_back ({ "plain text", blockWithText ("hello", 5) });
    cases.push_back (
        { "invalid UTF-8", blockWithText ("<Scorchbox_Preset Gain=\"0.9\" presetName=\"\xe2\x82\"/>", 48) });
    // Well-formed XML with a Gain attribute must still be ignored, because its root tag is wrong.
    cases.push_back ({ "another tag", blockWithText ("<Other Gain=\"0.9\" presetName=\"x\"/>", 35) });

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        // A fresh processor marked with a preset name shows any change a bad block makes,
        // including to the default width of 700.
        ScorchboxAudioProcessor processor;
        processor.currentPresetName = "Kept";
        const auto before = bitsOf (processor);

        processor.setStateInformation (block.getData (), (int) block.getSize ());

        EXPECT_EQ (bitsOf (processor), before);
        EXPECT_EQ (processor.currentPresetName, "Kept");
        EXPECT_EQ (processor.newCurrentWidth, 700);
    }

    ScorchboxAudioProcessor processor;
    // A null pointer with a non-zero size must be ignored, leaving gain at its 0.5 default.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (parameter (processor, ParamIndex::gain).getValue (), 0.5f);
}

TEST_F (HostStateTest, LengthPastTheEndIsClippedToTheBlock)
{
    ScorchboxAudioProcessor source;
    parameter (source, ParamIndex::gain).setValue (0.9f);
    const auto text = stateText (stateOf (source));

    // The lengths are one past the text (reaching the zero byte), far past the block, and the
    // largest positive int32. Each is clipped to the block, so the text still parses and Gain 0.9
    // applies.
    for (const juce::uint32 length :
         { (juce::uint32) text.size () + 1, (juce::uint32) text.size () + 1000, 0x7fffffffu })
    {
        SCOPED_TRACE (length);
        const auto block = blockWithText (text, length);
        ScorchboxAudioProcessor processor;
        processor.setStateInformation (block.getData (), (int) block.getSize ());
        EXPECT_EQ (parameter (processor, ParamIndex::gain).getValue (), 0.9f);
    }
}

TEST_F (HostStateTest, EditorSizeAndHqFollowTheirAttributes)
{
    struct Case
    {
        const char* attributes;
        int width, height;
        float hq;
    };
    // Zero or negative sizes fall back to 700 by 600, and a missing size attribute keeps its
    // default. A missing isHQ sets HQ to 0, isHQ of 7 reads as 1 and nan as 0.
    const Case cases[] = {
        { "newCurrentWidth=\"800\" newCurrentHeight=\"650\" isHQ=\"1.0\"", 800, 650, 1.0f },
        { "newCurrentWidth=\"0\" newCurrentHeight=\"-4\" isHQ=\"1.0\"", 700, 600, 1.0f },
        { "newCurrentWidth=\"900\"", 900, 600, 0.0f },
        { "isHQ=\"7\"", 700, 600, 1.0f },
        { "isHQ=\"nan\"", 700, 600, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        ScorchboxAudioProcessor processor;
        // No case expects 0.5, so the starting HQ value cannot pass for a correct result.
        parameter (processor, ParamIndex::hq).setValue (0.5f);
        const std::string text = std::string ("<Scorchbox_Preset Gain=\"0.75\" ") + c.attributes + "/>";
        const auto block = blockWithText (text, (juce::uint32) text.size ());

        processor.setStateInformation (block.getData (), (int) block.getSize ());

        EXPECT_EQ (parameter (processor, ParamIndex::gain).getValue (), 0.75f);
        EXPECT_EQ (processor.newCurrentWidth, c.width);
        EXPECT_EQ (processor.newCurrentHeight, c.height);
        EXPECT_EQ (parameter (processor, ParamIndex::hq).getValue (), c.hq);
    }
}

TEST_F (HostStateTest, HostStateAttributesApplyOnlyInsideTheRestoreWindow)
{
    struct Case
    {
        juce::uint32 msSinceRestore;
        bool applied;
    };
    // Restores 0 and 100 ms old count as inside the window; at 300 ms and beyond, readPresetXml
    // leaves 700, 600 and HQ off.
    const Case cases[] = { { 0, true }, { 100, true }, { 300, false }, { 100000, false } };
    const auto element = juce::parseXML ("<Scorchbox_Preset newCurrentWidth=\"1000\" newCurrentHeight=\"800\" "
                                         "isHQ=\"1.0\"/>");
    ASSERT_NE (element, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.msSinceRestore);
        ScorchboxAudioProcessor processor;
        // Backdates the last restore by msSinceRestore milliseconds.
        processor.lastStateRestoreTime = juce::Time::getMillisecondCounter () - c.msSinceRestore;
        processor.readPresetXml (*element);

        EXPECT_EQ (processor.newCurrentWidth, c.applied ? 1000 : 700);
        EXPECT_EQ (processor.newCurrentHeight, c.applied ? 800 : 600);
        EXPECT_EQ (parameter (processor, ParamIndex::hq).getValue (), c.applied ? 1.0f : 0.0f);
    }
}

TEST_F (HostStateTest, StateRequestedWhileAPresetIsSavedKeepsTheHostAttributes)
{
    ScorchboxAudioProcessor processor;
    // Even while a preset file is being saved, the block a host requests still carries width,
    // height and isHQ.
    processor.savingPresetFile = true;
    const auto element = juce::parseXML (juce::String (stateText (stateOf (processor))));
    ASSERT_NE (element, nullptr);
    EXPECT_TRUE (element->hasAttribute ("newCurrentWidth"));
    EXPECT_TRUE (element->hasAttribute ("newCurrentHeight"));
    EXPECT_TRUE (element->hasAttribute ("isHQ"));
}

TEST_F (HostStateTest, ValuesAppliedBeforeTheFirstPrepareSurviveIt)
{
    struct Case
    {
        const char* name;
        bool restore;
        bool initPreset;
        float expectedGain;
    };
    // A restore, or a start-up preset, applied before the first prepareToPlay survives it, and a
    // restore wins over the preset. A plain parameter set does not survive, so 0.7 returns to the
    // 0.5 default.
    const Case cases[] = {
        { "nothing applied", false, false, 0.5f },
        { "host state", true, false, 0.9f },
        { "start-up preset", false, true, 0.2f },
        { "host state over start-up preset", true, true, 0.9f },
    };

    ScorchboxAudioProcessor source;
    parameter (source, ParamIndex::gain).setValue (0.9f);
    const auto block = stateOf (source);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Emptying the presets folder in each case leaves the written INIT as the only possible
        // start-up preset.
        presetsFolder ().deleteRecursively ();
        if (c.initPreset)
            writeText (presetsFolder ().getChildFile ("Factory/00 - INIT.kvp"),
                       "<Scorchbox_Preset presetName=\"00 - INIT\" Gain=\"0.2\"/>");

        // When the case writes INIT, construction loads it and sets Gain to 0.2.
        ScorchboxAudioProcessor processor;
        if (c.restore)
            processor.setStateInformation (block.getData (), (int) block.getSize ());
        else if (!c.initPreset)
            parameter (processor, ParamIndex::gain).setValue (0.7f); // a plain set is not a restore

        processor.prepareToPlay (48000.0, 256);
        EXPECT_EQ (parameter (processor, ParamIndex::gain).getValue (), c.expectedGain);

        // Later restores are not undone by a re-prepare at another rate.
        processor.setStateInformation (block.getData (), (int) block.getSize ());
        // A second prepare at another rate must keep the 0.9 restored just before it.
        processor.prepareToPlay (44100.0, 256);
        EXPECT_EQ (parameter (processor, ParamIndex::gain).getValue (), 0.9f);
    }
}
