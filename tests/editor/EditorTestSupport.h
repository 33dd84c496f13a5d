#pragma once

#include "../widgets/WidgetTestSupport.h"
#include "core/ScorchboxAudioProcessor.h"
#include "editor/DesktopServices.h"
#include "editor/ScorchboxAudioProcessorEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Helpers for the editor tests: a desktop that answers dialogs without
// showing them and opens nothing, a scratch preset tree, the message loop,
// and lookups of the editor's children by name.
namespace editortest
{
using widgettest::mouseEvent;
using widgettest::pressDragRelease;

struct Dialog
{
    juce::String title, message;
};

class FakeDesktop : public korvinate::DesktopServices
{
public:
    void showMessage (const juce::String& title, const juce::String& message, juce::Component*) override
    {
        messages.push_back ({ title, message });
    }

    bool confirm (const juce::String& title, const juce::String& message, juce::Component*) override
    {
        confirmations.push_back ({ title, message });
        return confirmAnswer;
    }

    std::optional<juce::File> chooseFileToSave (const juce::String& title, const juce::File& start,
                                                const juce::String& patterns) override
    {
        saveDialogs.push_back ({ title, start.getFullPathName () + "|" + patterns });
        return fileToSave;
    }

    std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File& start) override
    {
        folderDialogs.push_back ({ title, start.getFullPathName () });
        return folderToChoose;
    }

    void openInBrowser (const juce::URL& url) override { openedUrls.push_back (url.toString (true)); }
    void revealInFileBrowser (const juce::File& file) override { revealed.push_back (file); }

    bool confirmAnswer = true;
    std::optional<juce::File> fileToSave;
    std::optional<juce::File> folderToChoose;

    std::vector<Dialog> messages, confirmations, saveDialogs, folderDialogs;
    std::vector<juce::String> openedUrls;
    std::vector<juce::File> revealed;
};

// Delivers the asynchronous messages already posted (change notifications,
// clicks), and those they post in turn, a few generations deep: each round
// runs the loop until a marker posted behind everything else has arrived.
inline void pumpMessages (int rounds = 4)
{
    for (int i = 0; i < rounds; ++i)
    {
        auto arrived = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([arrived] { *arrived = true; });

        while (!*arrived)
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (1);
    }
}

// A scratch folder, deleted with the object.
struct ScratchFolder
{
    ScratchFolder () : folder (juce::File::createTempFile ("scorchbox-editor")) { folder.createDirectory (); }
    ~ScratchFolder () { folder.deleteRecursively (); }

    // The folder's path as the settings keep it, with a trailing separator.
    juce::String path () const { return folder.getFullPathName () + "/"; }

    juce::File folder;
};

// Writes a preset file through the processor with GAIN at the given value.
inline void writePreset (ScorchboxAudioProcessor& processor, const juce::File& file, float gain)
{
    file.getParentDirectory ().createDirectory ();
    const auto previous = processor.getParameterAt (ParamIndex::gain).getValue ();
    processor.getParameterAt (ParamIndex::gain).setValue (gain);
    processor.savePresetFile (file);
    processor.getParameterAt (ParamIndex::gain).setValue (previous);
}

template <typename ComponentType = juce::Component>
ComponentType* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren ())
        if (child->getName () == name)
            return dynamic_cast<ComponentType*> (child);

    return nullptr;
}

inline juce::Slider& slider (juce::Component& editor, const juce::String& name)
{
    auto* found = findChild<juce::Slider> (editor, name);
    jassert (found != nullptr);
    return *found;
}

inline juce::Button& button (juce::Component& editor, const juce::String& name)
{
    auto* found = findChild<juce::Button> (editor, name);
    jassert (found != nullptr);
    return *found;
}

// Presses in the middle of a slider, drags it upwards by `distance` pixels and releases.
inline void dragUp (juce::Slider& slider, float distance)
{
    const auto centre = slider.getLocalBounds ().getCentre ().toFloat ();
    const auto end = centre.translated (0.0f, -distance);
    const auto left = juce::ModifierKeys::leftButtonModifier;
    slider.mouseDown (mouseEvent (slider, centre, left, centre));
    slider.mouseDrag (mouseEvent (slider, centre.translated (0.0f, -distance * 0.5f), left, centre));
    slider.mouseDrag (mouseEvent (slider, end, left, centre));
    slider.mouseUp (mouseEvent (slider, end, left, centre));
}

// Records what the processor tells the host.
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        gestures.add ("begin " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        gestures.add ("end " + juce::String (index));
    }

    void clear ()
    {
        changes.clear ();
        gestures.clear ();
    }

    bool changed (int index) const
    {
        for (const auto& change : changes)
            if (change.first == index)
                return true;

        return false;
    }

    std::vector<std::pair<int, float>> changes;
    juce::StringArray gestures;
};

// A processor whose presets folder is a scratch folder, with the fake desktop installed.
class EditorFixture
{
public:
    EditorFixture () :
        desktopOverride (desktop),
        processorOwner (std::make_unique<ScorchboxAudioProcessor> ()),
        processor (*processorOwner)
    {
        processor.settings.presetsPath = presets.path ();
    }

    ScorchboxAudioProcessorEditor& openEditor ()
    {
        editor = std::make_unique<ScorchboxAudioProcessorEditor> (processor);
        return *editor;
    }

    void closeEditor () { editor.reset (); }

    juce::File presetFile (const juce::String& relativePath) const
    {
        return presets.folder.getChildFile (relativePath);
    }

    FakeDesktop desktop;
    korvinate::DesktopServices::ScopedOverride desktopOverride;
    ScratchFolder presets;
    // The processor is too large for the stack.
    std::unique_ptr<ScorchboxAudioProcessor> processorOwner;
    ScorchboxAudioProcessor& processor;
    std::unique_ptr<ScorchboxAudioProcessorEditor> editor;
};
} // namespace editortest
