/*
 * Test helpers that point the documents folder and HOME at a fresh temporary tree for each test,
 * then remove that tree. ScratchFolders sets both environment variables while its members are
 * built. It creates the tree in SetUp and deletes it in TearDown, and the variables return to
 * their earlier values when the fixture is destroyed. The free functions reach processor
 * parameters by index, give each index its XML attribute name and parse XML text.
 */
#pragma once

#include "core/ScorchboxAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace storagetest
{
// Sets an environment variable for the lifetime of the object.
class ScopedEnvironment
{
public:
    // Only the pointer is kept, so the name's storage must outlive this object. A variable that
    // was unset beforehand is unset again on destruction, not left empty.
    ScopedEnvironment (const char* variableName, const juce::String& value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = old;

        setenv (name, value.toRawUTF8 (), 1);
    }

    ~ScopedEnvironment ()
    {
        if (previous)
            setenv (name, previous->c_str (), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

// Every test gets its own documents folder (and home folder), so nothing reaches
// the real ones and no test sees another's files.
class ScratchFolders : public ::testing::Test
{
protected:
    juce::TemporaryFile scratch{ "scorchbox-storage" };
    juce::File root = scratch.getFile ();
    juce::File documents = root.getChildFile ("Common");
    juce::File home = root.getChildFile ("Home");

    // Declaration order matters here: root, documents and home must be initialised before the two
    // ScopedEnvironment members that read their paths.
    ScopedEnvironment documentsVariable{ korvinate::PluginSettings::documentsOverrideVariable,
                                         documents.getFullPathName () };
    ScopedEnvironment homeVariable{ "HOME", home.getFullPathName () };

    void SetUp () override
    {
        // The temporary file itself is never created, so root is an unused path that becomes the
        // scratch directory here. documents is left for writeText to create when a test first
        // writes into it.
        ASSERT_TRUE (root.createDirectory ().wasOk ());
        ASSERT_TRUE (home.createDirectory ().wasOk ());
    }

    void TearDown () override { root.deleteRecursively (); }

    juce::File korvinateFolder () const { return documents.getChildFile ("Korvinate"); }
    juce::File settingsFile () const { return korvinateFolder ().getChildFile ("Settings/Scorch Box.kvs"); }
    juce::File presetsFolder () const { return korvinateFolder ().getChildFile ("Presets/Scorch Box"); }

    static void writeText (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory ().createDirectory ().wasOk ());
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    }

    // A missing file leaves the block empty and gives an empty string.
    static std::string readBytes (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data.toString ().toStdString ();
    }
};

inline QV_NewFloatParameter& parameter (ScorchboxAudioProcessor& processor, int index)
{
    return processor.getParameterAt (index);
}

// index must be below ParamIndex::count, because the array is read without a bounds check.
inline juce::String attributeName (int index)
{
    static const char* const names[ParamIndex::count] = { "Power",  "Gain",   "Bass",      "Mid",
                                                          "Treble", "Volume", "InputGain", "OutputGain",
                                                          "Mix",    "HQ",     "NoiseGate", "CircuitType" };
    return names[index];
}

inline std::unique_ptr<juce::XmlElement> parseElement (const juce::String& text)
{
    return juce::parseXML (text);
}
} // namespace storagetest
