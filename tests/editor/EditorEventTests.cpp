/*
 * Drives an open editor with clicks, drags and menu choices, and calls its timerCallback directly
 * instead of waiting for ticks. Meanwhile a HostRecorder on the processor records every parameter
 * change and gesture that reaches the host. The tests cover the knobs, footswitch, HQ and random
 * buttons, circuit menu, captions, resize corner, and the logo menu's links, sizes, about panel
 * and layout edit mode, plus what an editor reopened on the same processor shows. Checks of
 * presetModified and the preset menu's trailing mark tell which actions count as editing the
 * preset.
 */
#include "EditorTestSupport.h"

#include "editor/EditorLinks.h"

#include <gtest/gtest.h>

using namespace editortest;

// What the editor does with the user's input, and how its timer keeps every
// widget in step with the processor.
namespace
{
class EditorEvents : public ::testing::Test
{
protected:
    // Any message left from opening is handled before the recorder starts listening, so it sees
    // only what each test does.
    EditorEvents () : editor (fixture.openEditor ())
    {
        pumpMessages ();
        fixture.processor.addListener (&host);
    }

    // The listener is removed in the destructor body, before the recorder member is destroyed, so
    // the processor holds no pointer to it afterwards.
    ~EditorEvents () override { fixture.processor.removeListener (&host); }

    QV_NewFloatParameter& parameter (int index) { return fixture.processor.getParameterAt (index); }

    EditorFixture fixture;
    ScorchboxAudioProcessorEditor& editor;
    HostRecorder host;
};

struct KnobBinding
{
    const char* name;
    int parameter;
};

TEST_F (EditorEvents, DraggingAKnobSetsItsParameterInsideAGestureAndMarksThePreset)
{
    for (const auto& knob :
         { KnobBinding{ "gainSlider", ParamIndex::gain }, KnobBinding{ "volumeSlider", ParamIndex::volume },
           KnobBinding{ "inKnob", ParamIndex::inputGain }, KnobBinding{ "gateKnob", ParamIndex::gate } })
    {
        // Each knob starts from an empty recorder, an unmodified preset and widgets brought in
        // step by a timer tick.
        host.clear ();
        fixture.processor.presetModified = false;
        editor.getPresetMenu ().setModified (false);
        editor.timerCallback ();
        const auto before = parameter (knob.parameter).getValue ();

        dragUp (slider (editor, knob.name), 20.0f);

        EXPECT_GT (parameter (knob.parameter).getValue (), before) << knob.name;
        // Exactly one begin and one end, for this knob's parameter alone.
        EXPECT_EQ (host.gestures.joinIntoString (","),
                   "begin " + juce::String (knob.parameter) + ",end " + juce::String (knob.parameter))
            << knob.name;
        EXPECT_TRUE (host.changed (knob.parameter)) << knob.name;
        EXPECT_TRUE (fixture.processor.presetModified) << knob.name;
        EXPECT_TRUE (editor.getPresetMenu ().getText ().endsWith ("*")) << knob.name;
    }
}

TEST_F (EditorEvents, TimerMovesEveryWidgetToItsParameter)
{
    const std::pair<const char*, int> sliders[] = {
        { "gainSlider", ParamIndex::gain },     { "bassSlider", ParamIndex::bass },
        { "midSlider", ParamIndex::mid },       { "trebleSlider", ParamIndex::treble },
        { "volumeSlider", ParamIndex::volume }, { "inKnob", ParamIndex::inputGain },
        { "outKnob", ParamIndex::outputGain },  { "mixKnob", ParamIndex::mix },
        { "gateKnob", ParamIndex::gate }
    };
    // Each slider gets its own value, from 0.18 up to 0.82 in steps of 0.08, so a widget bound to
    // the wrong parameter shows.
    float value = 0.1f;

    for (const auto& [name, index] : sliders)
        parameter (index).setValueNotifyingHost (value += 0.08f);

    parameter (ParamIndex::hq).setValueNotifyingHost (1.0f);
    parameter (ParamIndex::power).setValueNotifyingHost (0.0f);
    // Cleared after the setup changes, so anything recorded from here on came from the timer.
    host.clear ();
    editor.timerCallback ();

    for (const auto& [name, index] : sliders)
        EXPECT_FLOAT_EQ ((float) slider (editor, name).getValue (), parameter (index).getValue ()) << name;

    EXPECT_TRUE (button (editor, "hqButton").getToggleState ());
    EXPECT_EQ (editor.getLed ().getValue (), 0.0);
    // Widgets set by the timer send nothing back.
    EXPECT_TRUE (host.changes.empty ());
}

TEST_F (EditorEvents, FootswitchTogglesPowerAndTheLedFollowsOnTheNextTick)
{
    ASSERT_EQ (parameter (ParamIndex::power).getValue (), 1.0f);

    for (const auto expected : { 0.0f, 1.0f })
    {
        editor.getFootswitch ().triggerClick ();
        pumpMessages ();
        EXPECT_EQ (parameter (ParamIndex::power).getValue (), expected);

        editor.timerCallback ();
        EXPECT_EQ (editor.getLed ().getValue (), (double) expected);
    }

    // Neither toggle opened a gesture or marked the preset.
    EXPECT_TRUE (host.gestures.isEmpty ());
    EXPECT_FALSE (fixture.processor.presetModified);
}

TEST_F (EditorEvents, HqButtonTogglesHq)
{
    auto& hq = button (editor, "hqButton");

    hq.triggerClick ();
    pumpMessages ();
    EXPECT_EQ (parameter (ParamIndex::hq).getValue (), 1.0f);

    hq.triggerClick ();
    pumpMessages ();
    EXPECT_EQ (parameter (ParamIndex::hq).getValue (), 0.0f);
}

TEST_F (EditorEvents, RandomButtonChangesEverythingButHqAndMarksThePreset)
{
    parameter (ParamIndex::hq).setValueNotifyingHost (1.0f);
    host.clear ();

    button (editor, "randButton").triggerClick ();
    pumpMessages ();

    // Every parameter except HQ is reported changed.
    for (int i = 0; i < ParamIndex::count; ++i)
        EXPECT_EQ (host.changed (i), i != ParamIndex::hq) << i;

    EXPECT_EQ (parameter (ParamIndex::hq).getValue (), 1.0f);
    EXPECT_TRUE (host.gestures.isEmpty ());
    EXPECT_TRUE (fixture.processor.presetModified);
    EXPECT_TRUE (editor.getPresetMenu ().isModifiedMarkShown ());
}

TEST_F (EditorEvents, CircuitMenuSetsTheCircuitTypeWithoutTouchingThePreset)
{
    for (const auto id : { 3, 4, 1 })
    {
        editor.getCircuitMenu ().setSelectedId (id, juce::sendNotificationSync);
        // Menu ids are one above the circuit number in MODS range units: id 3 sets 2 and id 1 sets
        // 0.
        EXPECT_FLOAT_EQ (parameter (ParamIndex::mods).getValueInRangeUnits (), (float) (id - 1));
    }

    EXPECT_FALSE (fixture.processor.presetModified);
    EXPECT_TRUE (host.gestures.isEmpty ());
}

TEST_F (EditorEvents, TimerFollowsTheCircuitTheAudioThreadSwitchedTo)
{
    auto& processor = fixture.processor;
    // Prepared so that processBlock runs and the audio thread applies the MODS change.
    processor.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    for (const auto circuit : { 2, 3 })
    {
        processor.setParameterFromValue (parameter (ParamIndex::mods), (float) circuit);
        buffer.clear ();
        processor.processBlock (buffer, midi);
        editor.timerCallback ();
        // Circuit 2 shows as id 3, and after the tick the processor reports no pending circuit
        // change.
        EXPECT_EQ (editor.getCircuitMenu ().getSelectedId (), circuit + 1);
        EXPECT_FALSE (processor.isCircuitChanged ());
    }

    // The menu shows what the parameter selects, whatever it was set to.
    editor.getCircuitMenu ().setSelectedId (1, juce::dontSendNotification);
    // The menu was set to id 1 without notification; the tick puts it back to 4, which is circuit
    // 3.
    editor.timerCallback ();
    EXPECT_EQ (editor.getCircuitMenu ().getSelectedId (), 4);

    // Above the circuits MODS keeps the circuit the audio thread last applied.
    processor.setParameterFromValue (parameter (ParamIndex::mods), 9.0f);
    buffer.clear ();
    processor.processBlock (buffer, midi);
    editor.timerCallback ();
    EXPECT_EQ (editor.getCircuitMenu ().getSelectedId (), 4);
    processor.releaseResources ();
}

// Without audio the signal chain never switches circuits, yet the menu shows
// the circuit of a loaded preset, a restored state or the shuffle within a tick.
TEST_F (EditorEvents, TimerShowsTheSelectedCircuitWithoutAudio)
{
    auto& processor = fixture.processor;
    const auto hiGain = fixture.presetFile ("Hi Gain.kvp");
    // Saves a preset that selects circuit 2, then returns MODS to 0 so that loading the preset
    // visibly changes the menu.
    processor.setParameterFromValue (parameter (ParamIndex::mods), 2.0f);
    processor.savePresetFile (hiGain);
    processor.setParameterFromValue (parameter (ParamIndex::mods), 0.0f);
    editor.timerCallback ();
    ASSERT_EQ (editor.getCircuitMenu ().getSelectedId (), 1);

    ASSERT_TRUE (processor.loadPresetFile (hiGain));
    editor.timerCallback ();
    EXPECT_EQ (editor.getCircuitMenu ().getSelectedId (), 3);

    juce::MemoryBlock state;
    // A state captured with circuit 3 and restored over circuit 1 must bring id 4 back.
    processor.setParameterFromValue (parameter (ParamIndex::mods), 3.0f);
    processor.getStateInformation (state);
    processor.setParameterFromValue (parameter (ParamIndex::mods), 1.0f);
    processor.setStateInformation (state.getData (), (int) state.getSize ());
    editor.timerCallback ();
    EXPECT_EQ (editor.getCircuitMenu ().getSelectedId (), 4);

    // MODS above the four circuits keeps the circuit in use, which without
    // audio is still the first; the shuffle draws MODS over its whole range.
    const auto expectedId = [&processor]
    {
        const auto k = processor.getCircuitParameterIndex ();
        // An index k below four shows as id k + 1; any other value falls back to id 1, the circuit
        // still in use.
        return k < 4 ? k + 1 : 1;
    };
    for (int roll = 0; roll < 8; ++roll)
    {
        button (editor, "randButton").triggerClick ();
        pumpMessages ();
        editor.timerCallback ();
        EXPECT_EQ (editor.getCircuitMenu ().getSelectedId (), expectedId ());
    }
    for (const int k : { 1, 17, 2, 23, 0 })
    {
        // Sets MODS through its normalised value k / 23, mixing low and high values.
        parameter (ParamIndex::mods).setValueNotifyingHost ((float) k / 23.0f);
        editor.timerCallback ();
        EXPECT_EQ (editor.getCircuitMenu ().getSelectedId (), expectedId ()) << k;
    }
    // No block was processed, so the applied circuit is still the first.
    EXPECT_EQ (processor.getActiveCircuitIndex (), 0);

    // An editor opened now starts with it too.
    fixture.closeEditor ();
    // A new editor shows the circuit before any timer tick.
    EXPECT_EQ (fixture.openEditor ().getCircuitMenu ().getSelectedId (), processor.getCircuitParameterIndex () + 1);
}

TEST_F (EditorEvents, CaptionsShowTheValueWhileTheirKnobIsChanging)
{
    auto& mixKnob = *findChild<korvinate::QV_ColorKnob> (editor, "mixKnob");
    auto& mixCaption = *findChild<juce::Label> (editor, "MIX");

    // A notifying setValue counts as a change, so after the tick the MIX caption shows the
    // parameter's text for 0.25 while IN keeps its name.
    mixKnob.setValue (0.25, juce::sendNotificationSync);
    editor.timerCallback ();
    EXPECT_EQ (mixCaption.getText (), parameter (ParamIndex::mix).getText (0.25f, 2));
    EXPECT_EQ (findChild<juce::Label> (editor, "IN")->getText (), "IN");

    // The knob's own timer ends the change once no button holds it.
    mixKnob.timerCallback ();
    editor.timerCallback ();
    // The tick after the change has ended restores the caption's own name.
    EXPECT_EQ (mixCaption.getText (), "MIX");
}

TEST_F (EditorEvents, ResizeCornerShowsOnHoverAndRestoresTheDesignSizeOnDoubleClick)
{
    editor.setSize (1050, 900);
    auto& corner = editor.getResizeCorner ();
    const auto inside = corner.getLocalBounds ().getCentre ().toFloat ();

    // The corner shows only while hovered: full alpha on enter, none on exit.
    corner.mouseEnter (mouseEvent (corner, inside, {}, inside, 0));
    EXPECT_EQ (corner.getAlpha (), 1.0f);
    corner.mouseExit (mouseEvent (corner, inside, {}, inside, 0));
    EXPECT_EQ (corner.getAlpha (), 0.0f);

    editor.setTopLeftPosition (30, 40);
    // A double-click returns the editor to 700 by 600 at the same top-left and stores that size in
    // the processor.
    corner.mouseDoubleClick (mouseEvent (corner, inside, juce::ModifierKeys::leftButtonModifier, inside, 2));
    EXPECT_EQ (editor.getBounds (), juce::Rectangle<int> (30, 40, 700, 600));
    EXPECT_EQ (fixture.processor.newCurrentWidth, 700);
    EXPECT_EQ (fixture.processor.newCurrentHeight, 600);
}

TEST_F (EditorEvents, LogoMenuOpensTheLinksInTheBrowser)
{
    // Choosing id 103 twice in a row works because each choice resets the menu to id 0, as checked
    // below.
    const std::pair<int, const char*> links[] = { { 1, korvinate::EditorLinks::website },
                                                  { 2, korvinate::EditorLinks::onlineManual },
                                                  { 100, korvinate::EditorLinks::youTube },
                                                  { 101, korvinate::EditorLinks::facebookPage },
                                                  { 102, korvinate::EditorLinks::facebookGroup },
                                                  { 103, korvinate::EditorLinks::userArea },
                                                  // Twice in a row works both times.
                                                  { 103, korvinate::EditorLinks::userArea } };

    for (const auto& [id, url] : links)
    {
        fixture.desktop.openedUrls.clear ();
        editor.getLogoMenu ().setSelectedId (id, juce::sendNotificationSync);
        pumpMessages ();
        // The fixture's desktop records each URL the editor asks to open, and there is exactly one
        // per choice.
        EXPECT_EQ (fixture.desktop.openedUrls, std::vector<juce::String>{ url }) << id;
        EXPECT_EQ (editor.getLogoMenu ().getSelectedId (), 0) << id;
        EXPECT_TRUE (juce::String (url).startsWith ("https://")) << id;
    }
}

TEST_F (EditorEvents, LogoMenuSizesKeepThePositionAndIgnoreTheLimits)
{
    editor.setTopLeftPosition (12, 34);
    // Ids 203, 204 and 205 set 466 by 400, 700 by 600 and 1050 by 900, each keeping the top-left
    // corner.
    const std::pair<int, juce::Rectangle<int>> sizes[] = { { 203, { 12, 34, 466, 400 } },
                                                           { 205, { 12, 34, 1050, 900 } },
                                                           { 204, { 12, 34, 700, 600 } } };

    for (const auto& [id, bounds] : sizes)
    {
        editor.getLogoMenu ().setSelectedId (id, juce::sendNotificationSync);
        pumpMessages ();
        EXPECT_EQ (editor.getBounds (), bounds) << id;
    }
}

TEST_F (EditorEvents, LogoMenuShowsTheAboutPanelAndItsCloseButtonHidesIt)
{
    editor.getLogoMenu ().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_TRUE (editor.getAboutPanel ().isVisible ());

    editor.getAboutPanel ().getPanel ().getCloseButton ().triggerClick ();
    pumpMessages ();
    EXPECT_FALSE (editor.getAboutPanel ().isVisible ());
}

TEST_F (EditorEvents, EditItemTogglesLayoutEditModeOnKnobsFootswitchAndLed)
{
    const juce::StringArray editable{ "gainSlider",   "bassSlider", "midSlider", "trebleSlider",
                                      "volumeSlider", "footswitch", "powerLed" };

    for (const auto on : { true, false })
    {
        // Id 999 toggles edit mode, so the same choice turns it on and then off.
        editor.getLogoMenu ().setSelectedId (999, juce::sendNotificationSync);
        pumpMessages ();
        EXPECT_EQ (editor.isLayoutEditMode (), on);

        // Editable widgets dim to half alpha in edit mode; inKnob, not among them, stays at full
        // alpha.
        for (const auto& name : editable)
            EXPECT_NEAR (findChild (editor, name)->getAlpha (), on ? 0.5f : 1.0f, 0.01f) << name;

        EXPECT_EQ (editor.getFootswitch ().isLayoutEditMode (), on);
        EXPECT_EQ (editor.getLed ().isLayoutEditMode (), on);
        EXPECT_EQ (findChild<korvinate::FilmStripKnob> (editor, "midSlider")->isLayoutEditMode (), on);
        EXPECT_EQ (findChild (editor, "inKnob")->getAlpha (), 1.0f);
    }
}

TEST_F (EditorEvents, ResizingPutsWidgetsMovedInLayoutEditModeBack)
{
    auto& gain = slider (editor, "gainSlider");
    const auto home = gain.getBounds ();
    editor.getLogoMenu ().setSelectedId (999, juce::sendNotificationSync);
    gain.setTopLeftPosition (home.getX () + 30, home.getY () + 10);

    // The two resizes rerun the layout, which puts the moved knob back at its home bounds.
    editor.setSize (1050, 900);
    editor.setSize (700, 600);
    EXPECT_EQ (gain.getBounds (), home);
}

TEST (EditorReopening, ShowsTheSameState)
{
    EditorFixture fixture;
    writePreset (fixture.processor, fixture.presetFile ("Clean.kvp"), 0.3f);
    writePreset (fixture.processor, fixture.presetFile ("Lead.kvp"), 0.9f);
    // Lead is the current preset name before the editor opens.
    fixture.processor.currentPresetName = "Lead";

    {
        auto& editor = fixture.openEditor ();
        editor.setSize (1050, 900);
        dragUp (slider (editor, "bassSlider"), 30.0f);
        // Another preset chosen from the menu shows its plain name...
        korvinate::QV_PresetMenu::menuResult (1, &editor.getPresetMenu ());
        pumpMessages ();
        // Menu result 1 loaded Clean, the preset written with 0.3, as the later gain check
        // confirms.
        EXPECT_EQ (editor.getPresetMenu ().getText (), "Clean");
        fixture.closeEditor ();
    }

    // Read from the processor after the editor is gone, so the reopened slider must match whatever
    // the drag and the load left.
    const auto bass = fixture.processor.getParameterAt (ParamIndex::bass).getValue ();
    auto& editor = fixture.openEditor ();
    editor.timerCallback ();

    // The size, the preset text with its mark, the menu index and the knob values all come back
    // from the processor's state.
    EXPECT_EQ (editor.getWidth (), 1050);
    EXPECT_EQ (editor.getHeight (), 900);
    // ...but the preset stays modified until it is saved or reloaded.
    EXPECT_EQ (editor.getPresetMenu ().getText (), "Clean*");
    EXPECT_EQ (editor.getPresetMenu ().getCurrentIndex (), 0);
    EXPECT_FLOAT_EQ ((float) slider (editor, "bassSlider").getValue (), bass);
    EXPECT_FLOAT_EQ ((float) slider (editor, "gainSlider").getValue (), 0.3f);
}
} // namespace
