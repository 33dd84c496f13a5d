#include "../editor/EditorTestSupport.h"
#include "LocalNewsService.h"
#include "NewsTestSupport.h"

#include "storage/PluginSettings.h"

#include <gtest/gtest.h>

#include <memory>

// The bell's popup menu on a (virtual) display: a click opens it, and two
// seconds later the news counts as seen, which the editor's timer turns into
// every item marked read.
namespace
{
void clickBell (korvinate::QV_NewsFeedComponent& bell)
{
    const auto centre = bell.getLocalBounds ().getCentre ().toFloat ();
    bell.mouseDown (editortest::mouseEvent (bell, centre, juce::ModifierKeys::leftButtonModifier, centre));
    editortest::pumpMessages ();
}

juce::Colour colourOfEntry (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        if (it.getItem ().itemID == id)
            return it.getItem ().colour;
    return {};
}

TEST (NewsBellOnScreen, ClosingTheMenuAtOnceStillMarksItSeenAfterTwoSeconds)
{
    std::vector<juce::String> opened;
    korvinate::QV_NewsFeedComponent bell (juce::Colours::white);
    bell.setLinkLauncher ([&opened] (const juce::URL& url) { opened.push_back (url.toString (true)); });
    korvinate::NewsItem item;
    item.id = 1;
    item.title = "News";
    item.link = "https://k.example/1";
    bell.setDownloadedItems ({ item });
    bell.setBounds (100, 100, 40, 40);
    bell.addToDesktop (0);
    bell.setVisible (true);
    editortest::pumpMessages ();

    const auto clicked = juce::Time::getMillisecondCounter ();
    clickBell (bell);
    EXPECT_FALSE (bell.isMenuSeen ());
    // Closing the menu at once chooses nothing. (Whether the menu window is
    // still up at this point depends on how busy the machine is, so it is
    // not asserted.)
    juce::PopupMenu::dismissAllActiveMenus ();
    editortest::pumpMessages ();
    EXPECT_TRUE (opened.empty ());

    ASSERT_TRUE (newstest::runMessageLoopUntil ([&bell] { return bell.isMenuSeen (); }, 10000));
    // Never before the two seconds are up.
    EXPECT_GE (juce::Time::getMillisecondCounter () - clicked, 1900u);

    bell.removeFromDesktop ();
}

class EditorNewsOnScreen : public ::testing::Test
{
protected:
    EditorNewsOnScreen ()
    {
        service.setAnswer ("/items",
                           { 200, newstest::newsArray ({ { 101, "One", "https://k.example/1", "news" },
                                                         { 102, "Two", "https://k.example/2", "KRVPLG21I" },
                                                         { 103, "Three", "https://k.example/3", "news" } }) });
        settings.loadSettings ();
        cacheFile ().deleteFile ();
    }

    ~EditorNewsOnScreen () override
    {
        juce::PopupMenu::dismissAllActiveMenus ();
        editortest::pumpMessages ();
        cacheFile ().deleteFile ();
    }

    juce::File cacheFile () const { return juce::File (settings.settingsPath + "newsfeed.xml"); }

    LocalNewsService service;
    newstest::ScopedNewsService localService{ service.configFor ("/items") };
    korvinate::PluginSettings settings;
};

TEST_F (EditorNewsOnScreen, SeenMenuMarksEverythingReadOnce)
{
    editortest::EditorFixture fixture;
    auto& editor = fixture.openEditor ();
    editor.setTopLeftPosition (100, 80);
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor.setVisible (true);
    auto& bell = editor.getNewsComponent ();
    auto& store = fixture.processor.getNewsStore ();

    ASSERT_TRUE (newstest::runMessageLoopUntil ([&store] { return store.isNewsReady (); }, 15000));
    editor.timerCallback ();
    ASSERT_EQ (bell.getBadge ().getCount (), 3);

    clickBell (bell);
    juce::PopupMenu::dismissAllActiveMenus ();
    ASSERT_TRUE (newstest::runMessageLoopUntil ([&bell] { return bell.isMenuSeen (); }, 10000));
    editor.timerCallback ();

    EXPECT_EQ (bell.getBadge ().getCount (), 0);
    EXPECT_EQ (store.getUnreadCount (), 0);
    const auto root = juce::parseXML (cacheFile ());
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements (), 3);
    for (const auto* entry : root->getChildIterator ())
        EXPECT_TRUE (entry->getBoolAttribute ("newsRead")) << entry->getIntAttribute ("newsID");

    // The next menu shows the general items grey; the plug-in's own keeps its star.
    const auto menu = bell.createNewsMenu ();
    EXPECT_EQ (colourOfEntry (menu, 1), juce::Colour (0xffacacac));
    EXPECT_NE (colourOfEntry (menu, 2), juce::Colour (0xffacacac));
    EXPECT_EQ (colourOfEntry (menu, 3), juce::Colour (0xffacacac));

    // The hand-back happens once per editor.
    bell.setUnreadCount (5);
    editor.timerCallback ();
    EXPECT_EQ (bell.getBadge ().getCount (), 5);

    editor.removeFromDesktop ();
}
} // namespace
