// The plug-in's window as a DAW opens it: through JUCE's VST3 hosting, on a
// (virtual) display. The host sizes it, resizes it, closes and reopens it, and
// stores the size with the project.

#include "HostedParameters.h"
#include "HostedState.h"
#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace
{
using korvinate::HostedParameters;
using korvinate::PluginLoader;

// Each test gets a freshly loaded VST3 instance that has been prepared and has processed one
// silent block. TearDown destroys any open editor and pumps the message loop, so the window's
// teardown runs before the plug-in goes.
class HostedEditor : public ::testing::Test
{
protected:
    void SetUp () override
    {
        juce::String error;
        plugin = loader.load (juce::File (SCORCHBOX_BUILT_VST3), 48000.0, 256, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear ();
        plugin->processBlock (buffer, midi);
        pump ();
    }

    void TearDown () override
    {
        editor.reset ();
        pump ();
    }

    // 100 ms by default; open and hostResizesTo wait longer.
    static void pump (int milliseconds = 100)
    {
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (milliseconds);
    }

    // The 300 ms pump lets the window appear and its first size settle before the test reads it.
    void open ()
    {
        editor.reset (plugin->createEditorIfNeeded ());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        pump (300);
    }

    void close ()
    {
        editor.reset ();
        pump ();
    }

    // Resizes the editor the way a host does, through setSize; the 200 ms pump lets the resulting
    // messages be handled before the size is read.
    void hostResizesTo (int width, int height)
    {
        editor->setSize (width, height);
        pump (200);
    }

    // The editor size the plug-in stores in the host's project.
    juce::Point<int> storedSize () const
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        // The host state is unwrapped to the plug-in's chunk and then to its preset element. If
        // either step fails, the result is (0, 0), which no test expects.
        const auto chunk = korvinate::hostedstate::chunkFromVst3State (state);
        if (!chunk.has_value ())
            return {};
        const auto element = korvinate::hostedstate::presetElementOf (*chunk);
        if (element == nullptr)
            return {};
        return { element->getIntAttribute ("newCurrentWidth"), element->getIntAttribute ("newCurrentHeight") };
    }

    PluginLoader loader;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (HostedEditor, OpensAtTheDesignSize)
{
    open ();
    // A fresh editor must open at exactly 700 x 600.
    EXPECT_EQ (editor->getWidth (), 700);
    EXPECT_EQ (editor->getHeight (), 600);
}

TEST_F (HostedEditor, HostResizingKeepsTheAspectRatioAndTheLimits)
{
    open ();
    struct ResizeCase
    {
        int width, height;
        int minimumWidth, maximumWidth;
    };
    // The wrapper runs the host's size through the editor's 7:6 constrainer
    // in physical pixels and rounds, so a size may come back a pixel off.
    const ResizeCase cases[] = {
        { 1050, 900, 1049, 1051 }, // the "Big" size
        { 466, 400, 466, 467 },    // the "Small" size, also the minimum
        { 200, 150, 466, 467 },    // below the minimum
        { 933, 800, 930, 936 },    // in between
    };
    // Each width must fall within its band, and the height must stay at 6/7 of the width within
    // 1.5 pixels; for example, a width of 933 expects a height of about 799.7.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        hostResizesTo (c.width, c.height);
        EXPECT_GE (editor->getWidth (), c.minimumWidth);
        EXPECT_LE (editor->getWidth (), c.maximumWidth);
        EXPECT_NEAR (editor->getWidth () * 6.0 / 7.0, editor->getHeight (), 1.5);
    }
}

TEST_F (HostedEditor, TheSizeIsStoredAndAReopenedWindowKeepsIt)
{
    open ();
    hostResizesTo (1050, 900);
    const juce::Point<int> chosen (editor->getWidth (), editor->getHeight ());
    EXPECT_NEAR (chosen.x, 1050, 1);
    // The size stored in the state must equal the size the editor actually shows.
    EXPECT_EQ (storedSize (), chosen);

    close ();
    open ();
    // The reopened editor must come back at the stored size, not at 700 x 600.
    EXPECT_EQ (juce::Point<int> (editor->getWidth (), editor->getHeight ()), chosen);
}

TEST_F (HostedEditor, ProcessingGoesOnWithTheWindowOpenAndAfterItCloses)
{
    const HostedParameters parameters (*plugin);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Twenty blocks of sine, each checked for finite samples. An ASSERT inside the lambda returns
    // only from the lambda.
    const auto runBlocks = [&]
    {
        for (int block = 0; block < 20; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (channel, i, 0.3f * std::sin (0.05f * (float) (block * 256 + i)));
            plugin->processBlock (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
        }
    };

    for (int round = 0; round < 5; ++round)
    {
        open ();
        parameters.find ("GAIN")->setValueNotifyingHost ((float) round / 5.0f);
        runBlocks ();
        pump (60); // one editor timer tick and more
        close ();
        runBlocks ();
    }
    // The last round, round 4, set GAIN to 4/5 = 0.8.
    EXPECT_FLOAT_EQ (parameters.find ("GAIN")->getValue (), 0.8f);
}

// Real pointer input on the virtual display, delivered by the X server to
// whatever window is under the pointer, as a user's mouse would be.
class Pointer
{
public:
    // XOpenDisplay (nullptr) opens the display named by the DISPLAY environment variable and
    // returns nullptr if it cannot, which isAvailable reports.
    Pointer () : display (XOpenDisplay (nullptr)) {}
    ~Pointer ()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isAvailable () const { return display != nullptr; }

    void moveTo (juce::Point<int> screen)
    {
        // A screen number of -1 means the current screen, the coordinates are absolute screen
        // pixels, and the delay is 0.
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, 0);
        settle ();
    }

    void press (unsigned int button = 1)
    {
        // True sends a press and False a release, with no delay.
        XTestFakeButtonEvent (display, button, True, 0);
        settle ();
    }

    void release (unsigned int button = 1)
    {
        XTestFakeButtonEvent (display, button, False, 0);
        settle ();
    }

    void click (juce::Point<int> screen)
    {
        moveTo (screen);
        press ();
        release ();
    }

    void drag (juce::Point<int> from, juce::Point<int> by)
    {
        moveTo (from);
        press ();
        for (int step = 1; step <= 10; ++step)
            moveTo (from + by * step / 10);
        release ();
    }

private:
    // Flushes the queued requests to the X server, then runs the message loop for 40 ms so JUCE
    // receives and dispatches the resulting events before the next step.
    void settle ()
    {
        XFlush (display);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (40);
    }

    Display* display = nullptr;
};

// Records the parameter index of each gesture begin and end that processor listeners receive;
// value and change callbacks are ignored.
struct GestureCounter : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.add (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.add (index); }

    juce::Array<int> begins, ends;
};

class HostedEditorInput : public HostedEditor
{
protected:
    // A point of the window in design units (700 x 600) on the screen.
    juce::Point<int> screenPoint (int x, int y) const
    {
        // Scales design coordinates by the current size, using integer division, so the same point
        // hits the same control after a resize. At 700 x 600 it is just an offset from the
        // window's screen position.
        return editor->getScreenPosition () +
               juce::Point<int> (x * editor->getWidth () / 700, y * editor->getHeight () / 600);
    }

    float valueOf (const char* id) const { return HostedParameters (*plugin).find (id)->getValue (); }

    Pointer pointer;
};

TEST_F (HostedEditorInput, AClickOnTheFootswitchTogglesPower)
{
    ASSERT_TRUE (pointer.isAvailable ());
    open ();
    const auto footswitch = screenPoint (319 + 28, 348 + 26);
    // Power starts on, at its default of 1.0.
    ASSERT_EQ (valueOf ("POWER"), 1.0f);

    pointer.click (footswitch);
    EXPECT_EQ (valueOf ("POWER"), 0.0f);
    pointer.click (footswitch);
    EXPECT_EQ (valueOf ("POWER"), 1.0f);
}

TEST_F (HostedEditorInput, TheWheelOverTheFootswitchChangesNothing)
{
    ASSERT_TRUE (pointer.isAvailable ());
    open ();
    pointer.moveTo (screenPoint (319 + 28, 348 + 26));
    // In X, buttons 4 and 5 are the wheel turning up and down.
    for (unsigned int button : { 4u, 5u, 4u, 4u })
    {
        pointer.press (button);
        pointer.release (button);
    }
    // Wheel events over the footswitch must leave Power on.
    EXPECT_EQ (valueOf ("POWER"), 1.0f);
}

TEST_F (HostedEditorInput, DraggingAKnobChangesItsParameterInsideOneGesture)
{
    ASSERT_TRUE (pointer.isAvailable ());
    open ();
    GestureCounter gestures;
    plugin->addListener (&gestures);
    const float before = valueOf ("GAIN");

    // Presses on the control and drags 60 pixels upward in ten steps.
    pointer.drag (screenPoint (181 + 28, 95 + 29), { 0, -60 });
    pump ();

    EXPECT_GT (valueOf ("GAIN"), before);
    const int gain = HostedParameters (*plugin).find ("GAIN")->getParameterIndex ();
    // Exactly one begin and one end, both with GAIN's index: the whole drag must form a single
    // gesture.
    EXPECT_EQ (gestures.begins, juce::Array<int> (gain));
    EXPECT_EQ (gestures.ends, juce::Array<int> (gain));
    plugin->removeListener (&gestures);
}

TEST_F (HostedEditorInput, ADoubleClickOnTheResizeCornerRestoresTheDesignSize)
{
    ASSERT_TRUE (pointer.isAvailable ());
    open ();
    hostResizesTo (1050, 900);
    ASSERT_NEAR (editor->getWidth (), 1050, 1);

    // Four pixels in from the bottom-right corner of the window.
    const auto corner =
        editor->getScreenPosition () + juce::Point<int> (editor->getWidth () - 4, editor->getHeight () - 4);
    pointer.moveTo (corner);
    // Two press and release pairs in quick succession, each spaced only by the 40 ms settle, make
    // a double click.
    for (int i = 0; i < 2; ++i)
    {
        pointer.press ();
        pointer.release ();
    }
    pump (200);

    EXPECT_EQ (juce::Point<int> (editor->getWidth (), editor->getHeight ()), juce::Point<int> (700, 600));
    // Resetting the size must also reach the stored state, not only the window.
    EXPECT_EQ (storedSize (), juce::Point<int> (700, 600));
}
} // namespace
