#include "../editor/EditorTestSupport.h"
#include "LocalNewsService.h"
#include "NewsTestSupport.h"

#include "storage/PluginSettings.h"

#include <gtest/gtest.h>

#include <memory>

#include <stdlib.h>

// The news feed as a plug-in instance runs it: the processor starts it with
// the cache in its settings folder, the editor's timer hands it to the bell.
namespace
{
constexpr const char* suffix = "?utm_source=KRVPLG21I&utm_medium=newsfeed&utm_campaign=plugin_newsfeed";

const juce::String fourItems = newstest::newsArray ({ { 101, "One", "https://k.example/1", "news" },
                                                      { 102, "Two", "https://k.example/2", "KRVPLG21I" },
                                                      { 103, "Three", "https://k.example/3", "news" },
                                                      { 104, "Four", "https://k.example/4", "news" },
                                                      { 900, "Promo", "https://k.example/p", "featured" } });

// The settings of this test process, with the news cache removed before and
// after, and the "Disable Newsfeed" option put back to off afterwards.
class ScratchNewsSettings
{
public:
    ScratchNewsSettings ()
    {
        settings.loadSettings ();
        cacheFile ().deleteFile ();
    }

    ~ScratchNewsSettings ()
    {
        setNewsfeedDisabled (false);
        cacheFile ().deleteFile ();
    }

    void setNewsfeedDisabled (bool disabled)
    {
        settings.newsfeedDisabled = disabled;
        EXPECT_TRUE (settings.saveSettings ());
    }

    juce::File cacheFile () const { return juce::File (settings.settingsPath + "newsfeed.xml"); }

    std::vector<int> cachedIds (bool* allRead = nullptr) const
    {
        std::vector<int> ids;
        if (allRead != nullptr)
            *allRead = true;
        if (const auto root = juce::parseXML (cacheFile ()))
            for (const auto* entry : root->getChildWithTagNameIterator ("NEWS_ITEM"))
            {
                ids.push_back (entry->getIntAttribute ("newsID"));
                if (allRead != nullptr && !entry->getBoolAttribute ("newsRead"))
                    *allRead = false;
            }
        return ids;
    }

    korvinate::PluginSettings settings;
};

int menuEntryCount (const korvinate::QV_NewsFeedComponent& bell)
{
    int count = 0;
    const auto menu = bell.createNewsMenu ();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        ++count;
    return count;
}

class ProcessorNews : public ::testing::Test
{
protected:
    ProcessorNews () { service.setAnswer ("/items", { 200, fourItems }); }

    std::unique_ptr<ScorchboxAudioProcessor> newProcessor () { return std::make_unique<ScorchboxAudioProcessor> (); }

    static bool waitForNews (ScorchboxAudioProcessor& processor)
    {
        return newstest::runMessageLoopUntil ([&processor] { return processor.getNewsStore ().isNewsReady (); }, 15000);
    }

    LocalNewsService service;
    newstest::ScopedNewsService localService{ service.configFor ("/items") };
    ScratchNewsSettings scratch;
};

TEST_F (ProcessorNews, EveryInstanceAsksOnceAndKeepsTheCacheInItsSettingsFolder)
{
    auto processor = newProcessor ();
    ASSERT_TRUE (waitForNews (*processor));

    const auto& store = processor->getNewsStore ();
    EXPECT_EQ (store.getNewsCacheFile (), processor->settings.settingsPath + "newsfeed.xml");
    EXPECT_EQ (store.getPluginTag (), "KRVPLG21I");
    EXPECT_EQ (store.getDownloadedItems ().size (), 4u);
    EXPECT_EQ (store.getUnreadCount (), 4);
    EXPECT_EQ (scratch.cachedIds (), (std::vector<int>{ 101, 102, 103, 104 }));
    EXPECT_EQ (store.getDownloadedItems ()[1].link, juce::String ("https://k.example/2") + suffix);

    // No second request for the life of the instance.
    newstest::runMessageLoopUntil ([] { return false; }, 1100);
    EXPECT_EQ (service.getRequests ().size (), 1u);

    // A second instance asks again and finds the same unread items.
    auto second = newProcessor ();
    ASSERT_TRUE (waitForNews (*second));
    EXPECT_EQ (service.getRequests ().size (), 2u);
    EXPECT_EQ (second->getNewsStore ().getUnreadCount (), 4);
}

TEST_F (ProcessorNews, DisabledNewsfeedAsksNothingAndTheBellShowsNoCount)
{
    scratch.setNewsfeedDisabled (true);
    // Unread marks that would show as a count if anything were counted.
    juce::XmlElement root ("NEWSFEED");
    for (const int id : { 101, 102 })
    {
        auto* entry = root.createNewChildElement ("NEWS_ITEM");
        entry->setAttribute ("newsID", id);
        entry->setAttribute ("newsRead", 0);
        entry->setAttribute ("isForThisPlugin", 0);
    }
    ASSERT_TRUE (root.writeTo (scratch.cacheFile ()));
    const auto cacheBefore = scratch.cacheFile ().loadFileAsString ();

    editortest::EditorFixture fixture;
    ASSERT_TRUE (fixture.processor.settings.newsfeedDisabled);
    auto& editor = fixture.openEditor ();
    ASSERT_TRUE (waitForNews (fixture.processor));
    // Time for a download that should not exist, with the editor's timer ticking.
    newstest::runMessageLoopUntil ([] { return false; }, 1100);
    editor.timerCallback ();

    EXPECT_TRUE (service.getRequests ().empty ());
    EXPECT_FALSE (fixture.processor.getNewsStore ().isDownloadRunning ());
    EXPECT_EQ (editor.getNewsComponent ().getBadge ().getCount (), 0);
    EXPECT_EQ (menuEntryCount (editor.getNewsComponent ()), 1);
    EXPECT_EQ (scratch.cacheFile ().loadFileAsString (), cacheBefore);
}

// A process that hosts the plug-in offline (scorchbox-render) says so through
// the environment: then no instance asks, whatever the settings say.
TEST_F (ProcessorNews, TheOfflineVariableKeepsEveryInstanceFromAsking)
{
    struct Case
    {
        const char* value; // nullptr: not set
        size_t requests;
    };

    for (const auto& c : { Case{ "1", 0 }, Case{ "yes", 0 }, Case{ "0", 1 }, Case{ "", 1 }, Case{ nullptr, 1 } })
    {
        SCOPED_TRACE (c.value == nullptr ? "unset" : c.value);
        const auto before = service.getRequests ().size ();
        if (c.value != nullptr)
            ::setenv (korvinate::offlineVariable, c.value, 1);
        else
            ::unsetenv (korvinate::offlineVariable);

        auto processor = newProcessor ();
        ASSERT_TRUE (waitForNews (*processor));
        // Time for a request that should not exist.
        newstest::runMessageLoopUntil ([] { return false; }, 300);
        EXPECT_EQ (service.getRequests ().size () - before, c.requests);
        EXPECT_FALSE (processor->getNewsStore ().isDownloadRunning ());
    }
    ::unsetenv (korvinate::offlineVariable);
}

TEST_F (ProcessorNews, RemovingAnInstanceWhileTheRequestHangsIsQuick)
{
    service.setAnswer ("/items", { 200, {}, 0, true });
    auto processor = newProcessor ();
    ASSERT_TRUE (newstest::runMessageLoopUntil ([this] { return !service.getRequests ().empty (); }, 5000));

    const auto started = juce::Time::getMillisecondCounter ();
    processor.reset ();
    // Far below the thread's 14 s stop limit.
    EXPECT_LT (juce::Time::getMillisecondCounter () - started, 5000u);
    EXPECT_FALSE (scratch.cacheFile ().exists ());
}

struct SlowService
{
    const char* name;
    LocalNewsService::Answer answer;
    size_t items;
};

class ProcessorNewsTimeout : public ProcessorNews, public ::testing::WithParamInterface<SlowService>
{
};

// With the build's own time-out: a slow answer still arrives, a silent service
// is given up within seconds.
TEST_P (ProcessorNewsTimeout, DownloadEndsWithinSeconds)
{
    const newstest::ScopedNewsService ownTimeout (
        service.configFor ("/items", korvinate::NewsServiceConfig{}.connectionTimeoutMs));
    service.setAnswer ("/items", GetParam ().answer);

    auto processor = newProcessor ();
    ASSERT_TRUE (waitForNews (*processor));
    EXPECT_EQ (processor->getNewsStore ().getDownloadedItems ().size (), GetParam ().items);
}

INSTANTIATE_TEST_SUITE_P (Answers, ProcessorNewsTimeout,
                          ::testing::Values (SlowService{ "SlowAnswer", { 200, fourItems, 1000 }, 4 },
                                             SlowService{ "NoAnswer", { 200, {}, 0, true }, 0 },
                                             SlowService{ "AnswerAfterTheTimeout", { 200, fourItems, 9000 }, 0 }),
                          [] (const ::testing::TestParamInfo<SlowService>& testInfo)
                          { return std::string (testInfo.param.name); });

TEST (NewsTimeout, BuildDefaultIsAFewSeconds)
{
    const korvinate::NewsServiceConfig config;
    EXPECT_GT (config.connectionTimeoutMs, 0);
    EXPECT_LE (config.connectionTimeoutMs, 3000);
}

class EditorNews : public ProcessorNews
{
protected:
    editortest::EditorFixture fixture;
    korvinate::QV_NewsFeedComponent& bell = fixture.openEditor ().getNewsComponent ();
    ScorchboxAudioProcessorEditor& editor = *fixture.editor;
};

TEST_F (EditorNews, TimerHandsItemsAndCountToTheBellOnce)
{
    // Nothing to hand over before the download has been merged.
    editor.timerCallback ();
    if (!fixture.processor.getNewsStore ().isNewsReady ())
    {
        EXPECT_EQ (bell.getBadge ().getCount (), 0);
        EXPECT_EQ (menuEntryCount (bell), 1);
    }

    ASSERT_TRUE (waitForNews (fixture.processor));
    editor.timerCallback ();
    EXPECT_EQ (bell.getBadge ().getCount (), 4);
    EXPECT_EQ (menuEntryCount (bell), 4);

    // Once per editor: later ticks leave the bell alone.
    bell.setUnreadCount (9);
    editor.timerCallback ();
    EXPECT_EQ (bell.getBadge ().getCount (), 9);

    // A reopened editor receives the news again.
    fixture.closeEditor ();
    auto& reopened = fixture.openEditor ();
    reopened.timerCallback ();
    EXPECT_EQ (reopened.getNewsComponent ().getBadge ().getCount (), 4);
    EXPECT_EQ (menuEntryCount (reopened.getNewsComponent ()), 4);
}

TEST_F (EditorNews, ChosenItemOpensItsTrackedLinkThroughTheDesktop)
{
    ASSERT_TRUE (waitForNews (fixture.processor));
    editor.timerCallback ();

    bell.menuItemChosen (2);
    EXPECT_EQ (fixture.desktop.openedUrls,
               (std::vector<juce::String>{ juce::String ("https://k.example/2") + suffix }));
}

TEST_F (EditorNews, ItemsWithOtherSchemesAreListedButNeverOpened)
{
    service.setAnswer ("/items", { 200, newstest::newsArray ({ { 1, "Local file", "file:///etc/passwd", "news" },
                                                               { 2, "Script", "javascript:alert(1)", "news" },
                                                               { 3, "Bare path", "/news/3", "news" },
                                                               { 4, "Web", "https://k.example/4", "news" } }) });
    fixture.closeEditor ();
    auto processor = newProcessor ();
    auto editorForIt = std::make_unique<ScorchboxAudioProcessorEditor> (*processor);
    ASSERT_TRUE (waitForNews (*processor));
    editorForIt->timerCallback ();

    auto& itsBell = editorForIt->getNewsComponent ();
    EXPECT_EQ (menuEntryCount (itsBell), 4);
    for (int entry = 1; entry <= 4; ++entry)
        itsBell.menuItemChosen (entry);
    EXPECT_EQ (fixture.desktop.openedUrls,
               (std::vector<juce::String>{ juce::String ("https://k.example/4") + suffix }));
}
} // namespace
