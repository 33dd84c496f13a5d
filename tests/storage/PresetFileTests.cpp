/*
 * Tests for reading and writing one preset through the audio processor. Parameters are set through
 * storagetest::parameter, then written with savePresetFile or writePresetXml, and read back with
 * loadPresetFile or readPresetXml. Reads are placed well after any host state restore by moving
 * lastStateRestoreTime back, so they act like a user loading a file. The checks cover the exact
 * saved text, round trips, and how missing, malformed or out-of-range attributes become parameter
 * values. They also check that HQ and host-window attributes in a file are ignored.
 */
#include "StorageTestSupport.h"

using storagetest::attributeName;
using storagetest::parameter;
using storagetest::ScratchFolders;

namespace
{
class PresetFileTest : public ScratchFolders
{
protected:
    // Each test starts with a freshly built processor, and tests that loop over cases replace it
    // so state does not carry over.
    std::unique_ptr<ScorchboxAudioProcessor> processor = std::make_unique<ScorchboxAudioProcessor> ();

    void setAll (float value)
    {
        for (int i = 0; i < ParamIndex::count; ++i)
            parameter (*processor, i).setValue (value);
    }

    // A preset read long after any host restore, as a file load is.
    void readOutsideRestoreWindow (const juce::String& text)
    {
        // Moving the last restore time 100000 ms into the past places the read outside the window
        // where a read would be treated as part of a host restore.
        processor->lastStateRestoreTime = juce::Time::getMillisecondCounter () - 100000;
        const auto element = juce::parseXML (text);
        ASSERT_NE (element, nullptr);
        processor->readPresetXml (*element);
    }
};

const char* const header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
} // namespace

TEST_F (PresetFileTest, SavedFileHasTheExactTextFormat)
{
    struct Case
    {
        const char* name;
        std::function<void (ScorchboxAudioProcessor&)> setUp;
        std::string expected;
    };
    // In the "values" case, 0.1f and 0.05f are written as their exact double widening,
    // 0.1000000014901161 and 0.05000000074505806. 0.25 is exact in binary, so it prints short.
    const Case cases[] = {
        { "defaults", [] (ScorchboxAudioProcessor&) {},
          std::string (header) +
              "<Scorchbox_Preset presetName=\"My Tone\" majorVersion=\"1\" minorVersion=\"0\" revisionVersion=\"0\"\r\n"
              "                  Power=\"1.0\" Gain=\"0.5\" Bass=\"0.5\" Mid=\"0.5\" Treble=\"0.5\" Volume=\"0.5\"\r\n"
              "                  InputGain=\"0.5\" OutputGain=\"0.5\" Mix=\"1.0\" HQ=\"0.0\" NoiseGate=\"0.0\"\r\n"
              "                  CircuitType=\"0\"/>\r\n" },
        { "values",
          [] (ScorchboxAudioProcessor& p)
          {
              parameter (p, ParamIndex::gain).setValue (0.25f);
              parameter (p, ParamIndex::bass).setValue (0.1f);
              parameter (p, ParamIndex::mid).setValue (0.0f);
              parameter (p, ParamIndex::hq).setValue (1.0f);
              parameter (p, ParamIndex::gate).setValue (0.05f);
              // The circuit type goes through setParameterFromValue as the plain index 3, and is
              // saved as the integer "3" rather than a normalised float.
              p.setParameterFromValue (parameter (p, ParamIndex::mods), 3.0f);
          },
          std::string (header) +
              "<Scorchbox_Preset presetName=\"My Tone\" majorVersion=\"1\" minorVersion=\"0\" revisionVersion=\"0\"\r\n"
              "                  Power=\"1.0\" Gain=\"0.25\" Bass=\"0.1000000014901161\" Mid=\"0.0\" Treble=\"0.5\"\r\n"
              "                  Volume=\"0.5\" InputGain=\"0.5\" OutputGain=\"0.5\" Mix=\"1.0\" HQ=\"1.0\"\r\n"
              "                  NoiseGate=\"0.05000000074505806\" CircuitType=\"3\"/>\r\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor = std::make_unique<ScorchboxAudioProcessor> ();
        c.setUp (*processor);
        const auto file = presetsFolder ().getChildFile ("Rock/My Tone.kvp");
        ASSERT_TRUE (file.getParentDirectory ().createDirectory ().wasOk ());

        ASSERT_TRUE (processor->savePresetFile (file).wasOk ());
        // The expected text is a whole-file byte comparison, including the header and the 18-space
        // continuation indent.
        EXPECT_EQ (readBytes (file), c.expected);
    }
}

TEST_F (PresetFileTest, EmptyNameIsWrittenAsEmptyAttribute)
{
    juce::XmlElement element ("Scorchbox_Preset");
    // Even with no preset name, the presetName attribute is written as empty. The host-only
    // attributes newCurrentWidth and isHQ must not appear in a preset.
    processor->writePresetXml (element, true);
    EXPECT_TRUE (element.hasAttribute ("presetName"));
    EXPECT_EQ (element.getStringAttribute ("presetName", "missing"), "");
    EXPECT_FALSE (element.hasAttribute ("newCurrentWidth"));
    EXPECT_FALSE (element.hasAttribute ("isHQ"));
}

TEST_F (PresetFileTest, RoundTripsEveryParameterExceptHq)
{
    const float values[ParamIndex::count] = { 0.0f,  0.37f, 1.0f,    0.123456f, 1.0e-7f, 0.999f,
                                              0.25f, 0.75f, 0.3333f, 1.0f,      0.01f,   2.0f / 23.0f };
    for (int i = 0; i < ParamIndex::count; ++i)
        parameter (*processor, i).setValue (values[i]);

    const auto file = presetsFolder ().getChildFile ("Tone.kvp");
    ASSERT_TRUE (processor->savePresetFile (file).wasOk ());

    ScorchboxAudioProcessor other;
    ASSERT_TRUE (other.loadPresetFile (file));
    EXPECT_EQ (other.currentPresetName, "Tone");

    for (int i = 0; i < ParamIndex::count; ++i)
    {
        SCOPED_TRACE (attributeName (i).toStdString ());
        // HQ is not restored from a preset, so the other processor keeps its own value of 0
        // instead of 1.0.
        const float expected = i == ParamIndex::hq ? 0.0f : values[i];
        EXPECT_EQ (parameter (other, i).getValue (), expected);
    }
}

TEST_F (PresetFileTest, MissingAttributesTakeDefaultsAndCircuitZero)
{
    // Setting every parameter to 0.8 first shows which ones the read resets. Absent attributes go
    // to their defaults, the circuit goes to 0, and HQ alone keeps 0.8.
    setAll (0.8f);
    readOutsideRestoreWindow ("<Scorchbox_Preset presetName=\"Sparse\"/>");

    EXPECT_EQ (processor->currentPresetName, "Sparse");
    for (int i = 0; i < ParamIndex::count; ++i)
    {
        SCOPED_TRACE (attributeName (i).toStdString ());
        auto& p = parameter (*processor, i);
        const float expected = i == ParamIndex::hq ? 0.8f : i == ParamIndex::mods ? 0.0f : p.getDefaultValue ();
        EXPECT_EQ (p.getValue (), expected);
    }
}

TEST_F (PresetFileTest, AttributeValuesAreReadAsNumbersInsideTheRange)
{
    struct Case
    {
        const char* text;
        // Out-of-range values clamp to 0 or 1. Non-finite or overflowing values ("nan", "1e400")
        // give the default 0.5. Text with no number, or an underflow, gives 0. A leading number
        // like "0.25xyz" is used.
        float expected; // negative: the parameter's default (0.5 for Gain)
    };
    const Case cases[] = {
        { "0.75", 0.75f },
        { "1.5", 1.0f },
        { "-0.2", 0.0f },
        { "abc", 0.0f },
        { "0.25xyz", 0.25f },
        { "nan", 0.5f },
        { "inf", 0.5f },
        { "-inf", 0.5f },
        { "1e400", 0.5f },
        { "1e-400", 0.0f },
        { "", 0.0f },
        { " 0.5", 0.5f },
        { "1e99999999999", 0.5f },
        { "-1e99999999999", 0.5f },
        { "1e-99999999999", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Gain starts at 0.9 each time, so a result of 0.5 can only come from the default, never
        // from leftover state.
        setAll (0.9f);
        readOutsideRestoreWindow (juce::String ("<Scorchbox_Preset Gain=\"") + c.text + "\"/>");
        EXPECT_EQ (parameter (*processor, ParamIndex::gain).getValue (), c.expected);
    }
}

TEST_F (PresetFileTest, CircuitTypeIsReadAsAnInteger)
{
    struct Case
    {
        const char* text;
        float expectedIndex;
    };
    // The index is truncated and clamped to 0..23. "3.7" becomes 3, "-5" becomes 0, and "99"
    // becomes 23. The stored value is index / 23, so 3 maps to 3/23.
    const Case cases[] = { { "3", 3.0f },   { "3.7", 3.0f },          { "0", 0.0f }, { "-5", 0.0f }, { "23", 23.0f },
                           { "99", 23.0f }, { "99999999999", 23.0f }, { "x", 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        readOutsideRestoreWindow (juce::String ("<Scorchbox_Preset CircuitType=\"") + c.text + "\"/>");
        EXPECT_EQ (parameter (*processor, ParamIndex::mods).getValue (), c.expectedIndex / 23.0f);
    }
}

TEST_F (PresetFileTest, HqAndHostStateAttributesInAFileChangeNothing)
{
    const auto file = presetsFolder ().getChildFile ("Loud.kvp");
    writeText (file, "<?xml version=\"1.0\"?><Scorchbox_Preset presetName=\"Loud\" HQ=\"1.0\" isHQ=\"1.0\" "
                     "newCurrentWidth=\"1000\" newCurrentHeight=\"900\" Gain=\"0.9\"/>");
    processor->lastStateRestoreTime = juce::Time::getMillisecondCounter () - 100000;

    ASSERT_TRUE (processor->loadPresetFile (file));
    EXPECT_EQ (parameter (*processor, ParamIndex::gain).getValue (), 0.9f);
    EXPECT_EQ (parameter (*processor, ParamIndex::hq).getValue (), 0.0f);
    // Window size attributes in a preset file are ignored; the processor keeps 700 by 600.
    EXPECT_EQ (processor->newCurrentWidth, 700);
    EXPECT_EQ (processor->newCurrentHeight, 600);
}

TEST_F (PresetFileTest, UnreadableFilesChangeNothing)
{
    // The cases are a wrong root tag, a truncated tag, an empty file, and leading bytes that stop
    // the text parsing as the expected XML. Each one must fail without touching the name or Gain.
    const char* const contents[] = {
        "<?xml version=\"1.0\"?><Other_Preset Gain=\"0.9\"/>",
        "<?xml version=\"1.0\"?><Scorchbox_Preset Gain=\"0.9\"",
        "",
        "\xff\xfe<Scorchbox_Preset Gain=\"0.9\"/>",
    };
    const auto file = presetsFolder ().getChildFile ("Broken.kvp");
    processor->currentPresetName = "Before";

    for (const auto* text : contents)
    {
        SCOPED_TRACE (text);
        writeText (file, text);
        EXPECT_FALSE (processor->loadPresetFile (file));
        EXPECT_EQ (processor->currentPresetName, "Before");
        EXPECT_EQ (parameter (*processor, ParamIndex::gain).getValue (), 0.5f);
    }

    EXPECT_FALSE (processor->loadPresetFile (presetsFolder ().getChildFile ("Missing.kvp")));
    // A missing file and a default-constructed File also return false.
    EXPECT_FALSE (processor->loadPresetFile (juce::File ()));
}

TEST_F (PresetFileTest, ElementOfAnotherTagChangesNothing)
{
    // readPresetXml ignores an element whose tag is not the preset tag, including its presetName.
    readOutsideRestoreWindow ("<Another Gain=\"0.9\" presetName=\"x\"/>");
    EXPECT_EQ (parameter (*processor, ParamIndex::gain).getValue (), 0.5f);
    EXPECT_EQ (processor->currentPresetName, "");
}
