// What the editor does when the user touches a control, and its 50 ms timer,
// which keeps every widget in step with the processor.

#include "editor/ScorchboxAudioProcessorEditor.h"

#include "core/ScorchboxAudioProcessor.h"
#include "editor/DesktopServices.h"
#include "editor/EditorLinks.h"
#include "editor/ScrambledLiteral.h"
#include "news/QV_NewsfeedProcessor.h"
#include "storage/PluginSettings.h"
#include "storage/PresetTree.h"

#include <tuple>

namespace
{
// The revert confirmation; kept scrambled in the binary.
constexpr korvinate::ScrambledLiteral revertTitle ("Revert preset");
constexpr korvinate::ScrambledLiteral revertMessage ("Discard your changes and reload the stored preset?");

// Layout-edit widgets are half transparent.
constexpr float layoutEditAlpha = 127.0f / 255.0f;

// Converts a stored preset path into a file through the settings, for the save, delete and revert
// dialogs.
juce::File presetFileAt (const juce::String& path)
{
    return korvinate::PluginSettings::fileAt (path);
}
} // namespace

// Finds the slider's parameter by comparing pointers with the nine bound widgets. A null or
// unbound slider gives null, so the listener callbacks ignore every other slider.
QV_NewFloatParameter* ScorchboxAudioProcessorEditor::parameterFor (const juce::Slider* slider) const
{
    if (slider == nullptr)
        return nullptr;

    const std::pair<const juce::Slider*, int> bindings[] = {
        { gainSlider.get (), ParamIndex::gain },
        { bassSlider.get (), ParamIndex::bass },
        { midSlider.get (), ParamIndex::mid },
        { trebleSlider.get (), ParamIndex::treble },
        { volumeSlider.get (), ParamIndex::volume },
        { colourKnobs[0].get (), ParamIndex::inputGain },
        { colourKnobs[1].get (), ParamIndex::outputGain },
        { colourKnobs[2].get (), ParamIndex::mix },
        { colourKnobs[3].get (), ParamIndex::gate },
    };

    for (const auto& [boundSlider, index] : bindings)
        if (boundSlider == slider)
            return &audioProcessor.getParameterAt (index);

    return nullptr;
}

// Returns the colour knob that is this very slider, or null for the five main sliders and any
// other widget.
korvinate::QV_ColorKnob* ScorchboxAudioProcessorEditor::asColourKnob (const juce::Slider* slider) const
{
    for (const auto& knob : colourKnobs)
        if (knob.get () == slider)
            return knob.get ();

    return nullptr;
}

void ScorchboxAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* parameter = parameterFor (slider);

    if (parameter == nullptr)
        return;

    // The slider value goes to the parameter unchanged, and the timer writes getValue() back into
    // the same slider, so each slider must use the parameter's own scale.
    parameter->setValueNotifyingHost ((float) slider->getValue ());

    // Only colour knobs hold their caption on the value for captionValueHoldMs; updateCaptions
    // reads that hold.
    if (auto* knob = asColourKnob (slider))
        knob->markValueChange (captionValueHoldMs);
}

void ScorchboxAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    if (auto* parameter = parameterFor (slider))
    {
        parameter->beginChangeGesture ();

        if (auto* knob = asColourKnob (slider))
            knob->markValueChange (captionValueHoldMs);
    }

    // Runs for every dragged slider, bound or not, so any drag marks the preset as changed before
    // the value moves.
    markPresetModified ();
}

void ScorchboxAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* parameter = parameterFor (slider))
        parameter->endChangeGesture ();
}

// Sets the flag on the processor and the "*" in the preset menu together, so both report the same
// modified state.
void ScorchboxAudioProcessorEditor::markPresetModified ()
{
    audioProcessor.presetModified = true;
    presetMenu.setModified (true);
}

void ScorchboxAudioProcessorEditor::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox == &logoMenu)
    {
        logoMenuChosen (logoMenu.getSelectedId ());
    }
    else if (comboBox == &presetMenu)
    {
        presetMenuChanged ();
    }
    else if (comboBox == &circuitMenu)
    {
        // Menu IDs start at 1 because JUCE reserves ID 0 for "nothing selected". The zero-based
        // circuit number is passed instead, so menu ID 3 sets MODS to 2.0.
        audioProcessor.setParameterFromValue (audioProcessor.getParameterAt (ParamIndex::mods),
                                              (float) (circuitMenu.getSelectedId () - 1));
    }
}

void ScorchboxAudioProcessorEditor::logoMenuChosen (int itemId)
{
    // ID 0 is the reset sent asynchronously at the end of this method. It arrives here again and
    // must do nothing.
    if (itemId == 0)
        return;

    // A menu item that has a link always opens the browser, even if its ID also matches one of the
    // fixed items below.
    if (const auto link = korvinate::EditorLinks::forMenuItem (itemId); link.isNotEmpty ())
        korvinate::DesktopServices::get ().openInBrowser (juce::URL (link));
    else if (itemId == 4)
        aboutPanel.setVisible (true);
    else if (itemId == 5)
        settingsWindow.show ();
    else if (itemId == 203)
        setSize (smallWidth, smallHeight);
    else if (itemId == 204)
        setSize (baseWidth, baseHeight);
    else if (itemId == 205)
        setSize (bigWidth, bigHeight);
    else if (itemId == 999)
        toggleLayoutEditMode ();

    // The menu never shows a chosen item, so the same item can be chosen again.
    logoMenu.setSelectedId (0, juce::sendNotificationAsync);
}

// Each film-strip knob, image button and animation gets the same edit flag and the same alpha,
// either half transparent or opaque.
void ScorchboxAudioProcessorEditor::toggleLayoutEditMode ()
{
    layoutEditMode = !layoutEditMode;
    const auto alpha = layoutEditMode ? layoutEditAlpha : 1.0f;

    for (auto it = filmStripKnobs.rbegin (); it != filmStripKnobs.rend (); ++it)
    {
        (*it)->setLayoutEditMode (layoutEditMode);
        (*it)->setAlpha (alpha);
    }

    for (auto it = imageButtons.rbegin (); it != imageButtons.rend (); ++it)
    {
        (*it)->setLayoutEditMode (layoutEditMode);
        (*it)->setAlpha (alpha);
    }

    for (auto it = animations.rbegin (); it != animations.rend (); ++it)
    {
        (*it)->setLayoutEditMode (layoutEditMode);
        (*it)->setAlpha (alpha);
    }

    repaint ();
}

void ScorchboxAudioProcessorEditor::presetMenuChanged ()
{
    const auto index = presetMenu.getCurrentIndex ();

    // Also where the notifications of the editor's own setText calls end.
    if ((float) index == audioProcessor.currentPresetIndex)
        return;

    // The processor loads the preset at this index and path. The editor then copies the resulting
    // name so its display matches.
    audioProcessor.selectPresetByIndex (index, presetMenu.getPathAt (index));
    editorPresetName = audioProcessor.currentPresetName;
}

void ScorchboxAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == prevButton.get ())
        presetMenu.selectPrevious ();
    else if (button == nextButton.get ())
        presetMenu.selectNext ();
    else if (button == saveButton.get ())
        savePreset ();
    else if (button == delButton.get ())
        deletePreset ();
    else if (button == randButton.get ())
        randomiseParameters ();
    else if (button == resetButton.get ())
        revertPreset ();
    else if (button == hqButton.get ())
        audioProcessor.getParameterAt (ParamIndex::hq)
            .setValueNotifyingHost (hqButton->getToggleState () ? 1.0f : 0.0f);
    else if (button == &footswitch)
    {
        auto& power = audioProcessor.getParameterAt (ParamIndex::power);
        // Any non-zero power value counts as on and is switched to 0. Only exactly 0 is switched
        // to 1.
        power.setValueNotifyingHost (power.getValue () == 0.0f ? 1.0f : 0.0f);
    }
}

void ScorchboxAudioProcessorEditor::savePreset ()
{
    auto& desktop = korvinate::DesktopServices::get ();
    // The dialog opens at the file of the current preset.
    const auto chosen =
        desktop.chooseFileToSave ("Save Preset", presetFileAt (audioProcessor.currentPresetFile), "*.kvp");

    if (!chosen.has_value ())
        return;

    // A name typed without ".kvp" gets it, or the menu would not list the file.
    // The dialog's overwrite warning covered only the name as typed, so an
    // existing file under the completed name is replaced only when confirmed.
    const auto file = korvinate::presetFileWithExtension (*chosen);

    // The extra question is only asked when the extension was added and a file with the completed
    // name already exists. Cancel saves nothing.
    if (file != *chosen && file.exists () &&
        !desktop.confirm ("Save Preset", "\"" + file.getFileName () + "\" already exists. Do you want to replace it?",
                          this))
        return;

    if (const auto result = audioProcessor.savePresetFile (file); result.failed ())
    {
        // Nothing was saved: the "*" stays.
        desktop.showMessage ("Save Preset", result.getErrorMessage (), this);
        return;
    }

    // After a successful save the folder is rescanned so the new file appears. The menu then
    // selects it by its full path.
    presetMenu.setPresetsFolder (audioProcessor.settings.presetsPath);
    editorPresetName = audioProcessor.currentPresetName;
    presetMenu.selectByPath (file.getFullPathName (), editorPresetName);
    // Storing the menu index lets presetMenuChanged see that this item is already current, so it
    // does not reload the file just saved.
    audioProcessor.currentPresetIndex = (float) presetMenu.getCurrentIndex ();
    presetMenu.setModified (false);
}

void ScorchboxAudioProcessorEditor::deletePreset ()
{
    const auto path = presetMenu.getPathAt (presetMenu.getCurrentIndex ());
    const auto file = presetFileAt (path);
    // Builds the name in the prompt from the path alone, without checking that the path is valid.
    const auto name = juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension ();

    if (!korvinate::DesktopServices::get ().confirm ("Delete preset", "Do you want to permanently delete " + name + "?",
                                                     this))
        return;

    // If deleting fails, the menu is left as it was.
    if (!audioProcessor.deletePresetFile (file))
        return;

    presetMenu.setPresetsFolder (audioProcessor.settings.presetsPath);
    // The folder is rescanned without the deleted file, and the selection moves one item back.
    presetMenu.selectPrevious ();
}

void ScorchboxAudioProcessorEditor::randomiseParameters ()
{
    for (int i = 0; i < ParamIndex::count; ++i)
    {
        // Drawn for every parameter, HQ included, so the sequence does not depend on it.
        const auto value = randomGenerator.nextFloat ();

        // The drawn value is thrown away for HQ, so randomising never changes the quality setting.
        if (i != ParamIndex::hq)
            audioProcessor.getParameterAt (i).setValueNotifyingHost (value);
    }

    markPresetModified ();
}

void ScorchboxAudioProcessorEditor::revertPreset ()
{
    if (!korvinate::DesktopServices::get ().confirm (revertTitle.reveal (), revertMessage.reveal (), this))
        return;

    // Reloads the file of the menu's current item, then clears the modified flag on both the
    // processor and the menu.
    audioProcessor.loadPresetFile (presetFileAt (presetMenu.getPathAt (presetMenu.getCurrentIndex ())));
    audioProcessor.presetModified = false;
    presetMenu.setModified (false);
}

// Each direction is handed over at most once per editor, guarded by newsHandedOver and
// newsReadHandedBack. Downloaded items go from the store to the bell first. Once the bell's menu
// has been seen, the read state goes back to the store.
void ScorchboxAudioProcessorEditor::handOverNews (korvinate::QV_NewsfeedProcessor& newsStore)
{
    if (newsStore.isNewsReady () && !newsHandedOver)
    {
        newsComponent->setDownloadedItems (newsStore.getDownloadedItems ());
        newsComponent->repaint ();
        newsComponent->setUnreadCount (newsStore.getUnreadCount ());
        newsHandedOver = true;
        newsComponent->setCacheEntries (newsStore.getCacheEntries ());
    }

    // Marks everything read in the store, then mirrors the store's new unread count and cache into
    // the bell.
    if (newsComponent->isMenuSeen () && !newsReadHandedBack)
    {
        newsStore.markAllRead ();
        newsComponent->setUnreadCount (newsStore.getUnreadCount ());
        newsReadHandedBack = true;
        newsComponent->setCacheEntries (newsStore.getCacheEntries ());
        repaint ();
    }
}

// Picks the menu ID to show. A MODS index inside the menu range wins: index 5 in a 24-item menu
// gives ID 6. Otherwise the item whose text equals the circuit in use is chosen. If nothing
// matches, the current selection is kept.
int ScorchboxAudioProcessorEditor::circuitMenuIdToShow () const
{
    const auto selected = audioProcessor.getCircuitParameterIndex ();

    if (selected >= 0 && selected < circuitMenu.getNumItems ())
        return selected + 1;

    const auto inUse = audioProcessor.getCurrentCircuitName ();

    for (int i = 0; i < circuitMenu.getNumItems (); ++i)
        if (circuitMenu.getItemText (i) == inUse)
            return circuitMenu.getItemId (i);

    return circuitMenu.getSelectedId ();
}

// Refreshes every widget from the processor on each tick without sending notifications. This way
// the listener callbacks above never write the values back to the host.
void ScorchboxAudioProcessorEditor::timerCallback ()
{
    handOverNews (audioProcessor.getNewsStore ());

    pluginVersion.setText ("v" JucePlugin_VersionString, juce::dontSendNotification);

    const auto valueOf = [this] (int index) { return (double) audioProcessor.getParameterAt (index).getValue (); };

    led->setValue (valueOf (ParamIndex::power), juce::dontSendNotification);

    // The menu shows the circuit MODS selects, also while no audio runs and the
    // signal chain has not switched to it yet.
    audioProcessor.consumeCircuitChanged ();
    circuitMenu.setSelectedId (circuitMenuIdToShow (), juce::dontSendNotification);

    // The same slider-to-parameter pairs as parameterFor, listed in a different order.
    const std::pair<juce::Slider*, int> sliders[] = {
        { gainSlider.get (), ParamIndex::gain },
        { bassSlider.get (), ParamIndex::bass },
        { midSlider.get (), ParamIndex::mid },
        { trebleSlider.get (), ParamIndex::treble },
        { volumeSlider.get (), ParamIndex::volume },
        { colourKnobs[3].get (), ParamIndex::gate },
        { colourKnobs[0].get (), ParamIndex::inputGain },
        { colourKnobs[1].get (), ParamIndex::outputGain },
        { colourKnobs[2].get (), ParamIndex::mix },
    };

    for (const auto& [slider, index] : sliders)
        slider->setValue (valueOf (index), juce::dontSendNotification);

    // The button shows HQ as on from a value of 0.5 upward.
    hqButton->setToggleState (valueOf (ParamIndex::hq) >= 0.5, juce::dontSendNotification);

    updateCaptions ();
}

// While a colour knob's value hold from markValueChange is active, its caption shows the
// parameter's text for the current value. Otherwise the caption falls back to the label's
// component name.
void ScorchboxAudioProcessorEditor::updateCaptions ()
{
    const std::tuple<QV_ResizableLabel*, korvinate::QV_ColorKnob*, int> captions[] = {
        { &gateLabel, colourKnobs[3].get (), ParamIndex::gate },
        { &inLabel, colourKnobs[0].get (), ParamIndex::inputGain },
        { &outLabel, colourKnobs[1].get (), ParamIndex::outputGain },
        { &mixLabel, colourKnobs[2].get (), ParamIndex::mix },
    };

    for (const auto& [caption, knob, index] : captions)
    {
        const auto& parameter = audioProcessor.getParameterAt (index);
        const auto text =
            knob->isValueChangeActive () ? parameter.getText (parameter.getValue (), 2) : caption->getName ();
        caption->setText (text, juce::dontSendNotification);
    }
}
