#include "LocalNewsService.h"
#include "NewsTestSupport.h"

#include "news/QV_NewsfeedProcessor.h"

#include <gtest/gtest.h>

#include <memory>

using korvinate::NewsCacheEntry;
using korvinate::QV_NewsfeedProcessor;

namespace
{
constexpr const char* productCode = "KRVPLG21I";

struct CachedMark
{
    int id;
    bool read;
    bool forThisPlugin;
};

class NewsStore : public ::testing::Test
{
protected:
    void SetUp () override
    {
        service.setAnswer ("/four",
                           { 200, newstest::newsArray ({ { 101, "One", "https://k.example/1", "news" },
                                                         { 102, "Two", "https://k.example/2", productCode },
                                                         { 103, "Three", "https://k.example/3", "news" },
                                                         { 104, "Four", "https://k.example/4", "news" },
                                                         { 900, "Promo", "https://k.example/p", "featured" } }) });
        service.setAnswer ("/five", { 200, newstest::newsArray ({ { 105, "New", "https://k.example/5", "news" },
                                                                  { 101, "One", "https://k.example/1", "news" },
                                                                  { 102, "Two", "https://k.example/2", productCode },
                                                                  { 103, "Three", "https://k.example/3", "news" },
                                                                  { 104, "Four", "https://k.example/4", "news" } }) });
        service.setAnswer ("/empty", { 200, "[]" });
    }

    // One plug-in instance's news start, run until the store has merged the download.
    std::unique_ptr<QV_NewsfeedProcessor> runStore (const juce::String& path, bool disabled = false)
    {
        auto store = std::make_unique<QV_NewsfeedProcessor> (service.configFor (path));
        store->start (cacheFile.getFullPathName (), productCode, disabled);
        EXPECT_TRUE (newstest::runMessageLoopUntil ([&store] { return store->isNewsReady (); }, 10000));
        return store;
    }

    void writeCache (std::initializer_list<CachedMark> marks, const char* rootTag = "NEWSFEED")
    {
        juce::XmlElement root (rootTag);
        for (const auto& mark : marks)
        {
            auto* item = root.createNewChildElement ("NEWS_ITEM");
            item->setAttribute ("newsID", mark.id);
            item->setAttribute ("newsRead", mark.read ? 1 : 0);
            item->setAttribute ("isForThisPlugin", mark.forThisPlugin ? 1 : 0);
        }
        ASSERT_TRUE (root.writeTo (cacheFile));
    }

    std::vector<CachedMark> cachedMarks () const
    {
        std::vector<CachedMark> marks;
        const auto root = juce::parseXML (cacheFile);
        if (root == nullptr)
            return marks;
        for (const auto* item : root->getChildIterator ())
            marks.push_back ({ item->getIntAttribute ("newsID", -1), item->getBoolAttribute ("newsRead"),
                               item->getBoolAttribute ("isForThisPlugin") });
        return marks;
    }

    static std::vector<int> ids (const std::vector<CachedMark>& marks)
    {
        std::vector<int> result;
        for (const auto& mark : marks)
            result.push_back (mark.id);
        return result;
    }

    LocalNewsService service;
    newstest::ScratchFolder folder;
    juce::File cacheFile = folder.file ("newsfeed.xml");
};

TEST_F (NewsStore, FirstRunWritesTheCacheAndCountsEveryItem)
{
    const auto store = runStore ("/four");

    EXPECT_EQ (store->getDownloadedItems ().size (), 4u);
    EXPECT_EQ (store->getUnreadCount (), 4);
    EXPECT_TRUE (store->hasUnreadItems ());

    const auto marks = cachedMarks ();
    EXPECT_EQ (ids (marks), (std::vector<int>{ 101, 102, 103, 104 }));
    for (const auto& mark : marks)
    {
        EXPECT_FALSE (mark.read);
        EXPECT_EQ (mark.forThisPlugin, mark.id == 102);
    }
    EXPECT_EQ (store->getCacheEntries ().size (), 4u);
}

TEST_F (NewsStore, CacheFileIsDefaultXmlWithAttributesInOrder)
{
    runStore ("/four");

    const auto text = cacheFile.loadFileAsString ();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<NEWSFEED>\r\n"));
    EXPECT_TRUE (text.contains ("<NEWS_ITEM newsID=\"102\" newsRead=\"0\" isForThisPlugin=\"1\"/>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
}

TEST_F (NewsStore, SameItemsKeepTheirReadMarks)
{
    writeCache ({ { 101, true, false }, { 102, false, true }, { 103, true, false }, { 104, false, false } });

    const auto store = runStore ("/four");

    EXPECT_EQ (store->getUnreadCount (), 2);
    EXPECT_EQ (ids (cachedMarks ()), (std::vector<int>{ 101, 102, 103, 104 }));
    EXPECT_TRUE (cachedMarks ()[0].read);
}

TEST_F (NewsStore, NewFirstItemCountsOnlyTheNewIds)
{
    writeCache ({ { 101, false, false }, { 102, false, true }, { 103, true, false }, { 104, false, false } });

    const auto store = runStore ("/five");

    EXPECT_EQ (store->getDownloadedItems ().size (), 5u);
    EXPECT_EQ (store->getUnreadCount (), 1);
}

TEST_F (NewsStore, MarkAllReadRewritesTheCacheWithTheCurrentItems)
{
    writeCache ({ { 77, false, false }, { 101, false, false } });
    const auto store = runStore ("/four");
    ASSERT_EQ (store->getUnreadCount (), 3);

    store->markAllRead ();

    EXPECT_EQ (store->getUnreadCount (), 0);
    EXPECT_FALSE (store->hasUnreadItems ());
    const auto marks = cachedMarks ();
    EXPECT_EQ (ids (marks), (std::vector<int>{ 101, 102, 103, 104 }));
    for (const auto& mark : marks)
        EXPECT_TRUE (mark.read);
    for (const auto& entry : store->getCacheEntries ())
        EXPECT_TRUE (entry.newsRead);

    // The next instance finds everything read.
    EXPECT_EQ (runStore ("/four")->getUnreadCount (), 0);
}

TEST_F (NewsStore, MarkAllReadWithNothingUnreadLeavesTheCache)
{
    writeCache ({ { 101, true, false }, { 102, true, true }, { 103, true, false }, { 104, true, false } });
    const auto store = runStore ("/four");
    const auto before = cacheFile.getLastModificationTime ();
    cacheFile.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0));

    store->markAllRead ();

    EXPECT_EQ (cacheFile.getLastModificationTime (), juce::Time (2001, 0, 1, 0, 0));
    EXPECT_EQ (store->getUnreadCount (), 0);
    juce::ignoreUnused (before);
}

struct UnusableCache
{
    const char* name;
    const char* content;
};

class NewsStoreUnusableCache : public NewsStore, public ::testing::WithParamInterface<UnusableCache>
{
};

TEST_P (NewsStoreUnusableCache, CountsAsACacheWithoutEntries)
{
    ASSERT_TRUE (cacheFile.replaceWithText (GetParam ().content));

    const auto store = runStore ("/four");

    EXPECT_TRUE (store->getCacheEntries ().empty ());
    EXPECT_EQ (store->getUnreadCount (), 4);

    store->markAllRead ();
    EXPECT_EQ (ids (cachedMarks ()), (std::vector<int>{ 101, 102, 103, 104 }));
    EXPECT_EQ (store->getUnreadCount (), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Files, NewsStoreUnusableCache,
    ::testing::Values (
        UnusableCache{ "ForeignRootTag",
                       "<?xml version=\"1.0\"?>\n<SETTINGS><NEWS_ITEM newsID=\"101\" newsRead=\"1\"/></SETTINGS>" },
        UnusableCache{ "NotXml", "newsfeed, but not as we know it <<<" },
        UnusableCache{ "TruncatedXml", "<?xml version=\"1.0\"?>\n<NEWSFEED><NEWS_ITEM newsID=\"101\"" },
        UnusableCache{ "Empty", "" }),
    [] (const ::testing::TestParamInfo<UnusableCache>& testInfo) { return std::string (testInfo.param.name); });

TEST_F (NewsStore, OtherChildrenOfTheCacheAreSkipped)
{
    ASSERT_TRUE (cacheFile.replaceWithText ("<NEWSFEED><NOTE/><NEWS_ITEM newsID=\"101\" newsRead=\"yes\"/>"
                                            "<NEWS_ITEM newsRead=\"1\"/></NEWSFEED>"));
    QV_NewsfeedProcessor store (korvinate::NewsServiceConfig::offline ());
    store.start (cacheFile.getFullPathName (), productCode, true);

    store.loadNewsCache ();

    const auto& entries = store.getCacheEntries ();
    ASSERT_EQ (entries.size (), 2u);
    EXPECT_EQ (entries[0].newsID, 101);
    EXPECT_TRUE (entries[0].newsRead);
    EXPECT_FALSE (entries[0].isForThisPlugin);
    EXPECT_EQ (entries[1].newsID, 0);
}

TEST_F (NewsStore, FailedDownloadKeepsTheCacheAndShowsNothing)
{
    writeCache ({ { 101, false, false }, { 102, false, true } });
    const auto before = cacheFile.loadFileAsString ();

    auto store = std::make_unique<QV_NewsfeedProcessor> (korvinate::NewsServiceConfig::fromPlainText (
        "http://127.0.0.1:" + juce::String (LocalNewsService::closedPort ()), "/four", "a:b", 1000));
    store->start (cacheFile.getFullPathName (), productCode, false);
    ASSERT_TRUE (newstest::runMessageLoopUntil ([&store] { return store->isNewsReady (); }, 10000));

    EXPECT_TRUE (store->getDownloadedItems ().empty ());
    EXPECT_EQ (store->getUnreadCount (), 0);
    EXPECT_EQ (cacheFile.loadFileAsString (), before);
}

TEST_F (NewsStore, EmptyDownloadWithoutCacheWritesAnEmptyCache)
{
    const auto store = runStore ("/empty");

    EXPECT_EQ (store->getUnreadCount (), 0);
    ASSERT_TRUE (cacheFile.existsAsFile ());
    const auto root = juce::parseXML (cacheFile);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("NEWSFEED"));
    EXPECT_EQ (root->getNumChildElements (), 0);
}

TEST_F (NewsStore, DisabledFeedAsksNothingAndCountsNothing)
{
    writeCache ({ { 101, false, false } });
    const auto before = cacheFile.loadFileAsString ();

    const auto store = runStore ("/four", true);
    // Give a thread that should not exist time to ask.
    newstest::runMessageLoopUntil ([] { return false; }, 600);

    EXPECT_TRUE (service.getRequests ().empty ());
    EXPECT_TRUE (store->getDownloadedItems ().empty ());
    EXPECT_EQ (store->getUnreadCount (), 0);
    EXPECT_FALSE (store->hasUnreadItems ());
    store->markAllRead ();
    EXPECT_EQ (cacheFile.loadFileAsString (), before);
}

TEST_F (NewsStore, MissingSettingsFolderWritesNothing)
{
    const auto missing = folder.file ("no such folder").getChildFile ("newsfeed.xml");
    auto store = std::make_unique<QV_NewsfeedProcessor> (service.configFor ("/four"));
    store->start (missing.getFullPathName (), productCode, false);
    ASSERT_TRUE (newstest::runMessageLoopUntil ([&store] { return store->isNewsReady (); }, 10000));

    EXPECT_EQ (store->getDownloadedItems ().size (), 4u);
    EXPECT_EQ (store->getUnreadCount (), 0);
    EXPECT_FALSE (missing.getParentDirectory ().exists ());
}

TEST_F (NewsStore, CachePathsOutsideTheSettingsRuleAreNeverWritten)
{
    // A relative path, and a user's home that does not exist (which would
    // resolve against the working folder).
    for (const char* path : { "newsfeed.xml", "~scorchbox-no-such-user/newsfeed.xml", "" })
    {
        const auto workingFolder = juce::File::getCurrentWorkingDirectory ();
        ASSERT_TRUE (folder.get ().setAsCurrentWorkingDirectory ());
        {
            auto store = std::make_unique<QV_NewsfeedProcessor> (service.configFor ("/four"));
            store->start (path, productCode, false);
            EXPECT_TRUE (newstest::runMessageLoopUntil ([&store] { return store->isNewsReady (); }, 10000));
            EXPECT_EQ (store->getDownloadedItems ().size (), 4u) << path;
            EXPECT_EQ (store->getUnreadCount (), 0) << path;
        }
        workingFolder.setAsCurrentWorkingDirectory ();
        EXPECT_EQ (folder.get ().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << path;
    }
}

TEST_F (NewsStore, DestroyingWhileTheDownloadHangsIsQuick)
{
    service.setAnswer ("/hang", { 200, {}, 0, true });
    auto store = std::make_unique<QV_NewsfeedProcessor> (service.configFor ("/hang", 10000));
    store->start (cacheFile.getFullPathName (), productCode, false);
    ASSERT_TRUE (newstest::runMessageLoopUntil ([this] { return !service.getRequests ().empty (); }, 5000));

    const auto started = juce::Time::getMillisecondCounter ();
    store.reset ();
    EXPECT_LT (juce::Time::getMillisecondCounter () - started, 5000u);
    EXPECT_FALSE (cacheFile.exists ());
}
} // namespace
