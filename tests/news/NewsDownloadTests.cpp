/*
 * Runs QV_NewsfeedThread against LocalNewsService and checks what a download produces. It covers
 * which items pass the tag filter, how links gain the tracking query, what request is sent, and
 * that failures, timeouts and early stops end with no items. The NewsDownload fixture builds a new
 * thread from the service's configuration for each download, sets the product tag, starts the
 * thread and polls isDownloadDone. thread is declared after service, so it is destroyed first,
 * while the server it may still be talking to exists. trackedLink and itemsFromResponse are also
 * tested directly without a network.
 */
#include "LocalNewsService.h"
#include "NewsTestSupport.h"

#include "news/QV_NewsfeedThread.h"

#include <gtest/gtest.h>

#include <memory>

using korvinate::NewsItem;
using korvinate::QV_NewsfeedThread;

namespace
{
// This tag is passed to setPluginTag and is expected in utm_source.
constexpr const char* productCode = "KRVPLG21I";
constexpr const char* campaignSuffix = "&utm_medium=newsfeed&utm_campaign=plugin_newsfeed";

// Polls every 5 ms and returns false once the deadline has passed.
bool waitForDownload (const QV_NewsfeedThread& thread, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter () + (juce::uint32) timeoutMs;
    while (!thread.isDownloadDone ())
    {
        if (juce::Time::getMillisecondCounter () > deadline)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

class NewsDownload : public ::testing::Test
{
protected:
    // Starts a download of path from the local service and waits for its end.
    std::vector<NewsItem> download (const juce::String& path, int connectionTimeoutMs = 3000)
    {
        // configFor supplies the service's valid credentials by default.
        thread = std::make_unique<QV_NewsfeedThread> (service.configFor (path, connectionTimeoutMs));
        thread->setPluginTag (productCode);
        thread->startThread ();
        // EXPECT is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE (waitForDownload (*thread, 10000));
        return thread->getDownloadedItems ();
    }

    LocalNewsService service;
    std::unique_ptr<QV_NewsfeedThread> thread;
};

// Only the exact tag "news" and the product tag are kept, in the order the service sent them.
// "featured", another product's tag and "News" are dropped.
TEST_F (NewsDownload, KeepsNewsAndOwnItemsInServiceOrder)
{
    service.setAnswer ("/api/news", { 200, newstest::newsArray ({ { 11, "General", "https://k.example/a", "news" },
                                                                  { 12, "Ours", "https://k.example/b", productCode },
                                                                  { 13, "Featured", "https://k.example/c", "featured" },
                                                                  { 14, "Other", "https://k.example/d", "KRVPLG99X" },
                                                                  { 15, "Upper", "https://k.example/e", "News" } }) });

    const auto items = download ("/api/news");

    ASSERT_EQ (items.size (), 2u);
    EXPECT_EQ (items[0].id, 11);
    EXPECT_EQ (items[0].title, "General");
    EXPECT_EQ (items[0].tags, "news");
    EXPECT_FALSE (items[0].isForThisPlugin);
    EXPECT_EQ (items[1].id, 12);
    EXPECT_EQ (items[1].title, "Ours");
    EXPECT_TRUE (items[1].isForThisPlugin);
    for (const auto& item : items)
        EXPECT_FALSE (item.read);
    // The link becomes url + "?utm_source=" + tag + campaignSuffix.
    EXPECT_EQ (items[1].link, juce::String ("https://k.example/b?utm_source=") + productCode + campaignSuffix);
}

TEST_F (NewsDownload, SendsOneAuthenticatedJsonGet)
{
    service.setAnswer ("/api/news", { 200, "[]" });
    download ("/api/news");

    const auto requests = service.getRequests ();
    ASSERT_EQ (requests.size (), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, "/api/news");
    EXPECT_EQ (requests[0].headers.at ("content-type"), "application/json");
    EXPECT_EQ (requests[0].headers.at ("authorization"),
               "Basic " +
                   juce::Base64::toBase64 (juce::String (LocalNewsService::user) + ":" + LocalNewsService::password));
}

// The request is sent only once, and a 401 answer leaves the item list empty.
TEST_F (NewsDownload, WrongCredentialsYieldNothing)
{
    service.setAnswer ("/api/news", { 200, newstest::newsArray ({ { 1, "A", "https://k.example/a", "news" } }) });
    thread = std::make_unique<QV_NewsfeedThread> (service.configFor ("/api/news", 3000, "scorchbox-test:wrong"));
    thread->setPluginTag (productCode);
    thread->startThread ();

    ASSERT_TRUE (waitForDownload (*thread, 10000));
    EXPECT_TRUE (thread->getDownloadedItems ().empty ());
    EXPECT_EQ (service.getRequests ().size (), 1u);
}

struct FailingAnswer
{
    const char* name;
    LocalNewsService::Answer answer;
};

class NewsDownloadFailure : public NewsDownload, public ::testing::WithParamInterface<FailingAnswer>
{
};

// A status outside 200, a body that is not JSON, an object instead of an array, and an empty body
// must all finish as done with no items.
TEST_P (NewsDownloadFailure, EndsWithoutItems)
{
    service.setAnswer ("/api/news", GetParam ().answer);
    EXPECT_TRUE (download ("/api/news").empty ());
    EXPECT_TRUE (thread->isDownloadDone ());
}

// A well-formed body, so in the 404 and 500 cases only the status causes the failure.
const auto validArray = newstest::newsArray ({ { 1, "A", "https://k.example/a", "news" } });

INSTANTIATE_TEST_SUITE_P (
    Answers, NewsDownloadFailure,
    ::testing::Values (FailingAnswer{ "NotFoundWithJsonBody", { 404, validArray } },
                       FailingAnswer{ "ServerError", { 500, validArray } },
                       FailingAnswer{ "BodyIsNotJson", { 200, "<html>maintenance</html>" } },
                       FailingAnswer{ "TruncatedJson", { 200, "[{\"id\": 1, \"tags\": \"news\"" } },
                       FailingAnswer{ "ObjectInsteadOfArray", { 200, "{\"id\": 1, \"tags\": \"news\"}" } },
                       FailingAnswer{ "EmptyBody", { 200, "" } }),
    [] (const ::testing::TestParamInfo<FailingAnswer>& testInfo) { return std::string (testInfo.param.name); });

TEST_F (NewsDownload, MissingMembersReadAsZeroOrEmpty)
{
    // Elements that are not objects (7 and "text") and the object without tags are dropped. A
    // missing id or title reads as 0 or empty, and the numeric url 12 becomes the text "12".
    service.setAnswer ("/api/news", { 200, R"([{"tags": "news"}, {"id": 3, "title": "No tags"}, 7, "text",
                                               {"id": 4, "tags": "KRVPLG21I", "url": 12}])" });

    const auto items = download ("/api/news");

    ASSERT_EQ (items.size (), 2u);
    EXPECT_EQ (items[0].id, 0);
    EXPECT_EQ (items[0].title, "");
    EXPECT_EQ (items[0].link, juce::String ("?utm_source=") + productCode + campaignSuffix);
    EXPECT_EQ (items[1].id, 4);
    EXPECT_TRUE (items[1].isForThisPlugin);
    EXPECT_EQ (items[1].link, juce::String ("12?utm_source=") + productCode + campaignSuffix);
}

TEST_F (NewsDownload, SlowAnswerWithinTheTimeoutArrives)
{
    // The 700 ms delay is well under the 3000 ms connection timeout.
    service.setAnswer ("/api/news", { 200, validArray, 700 });
    EXPECT_EQ (download ("/api/news", 3000).size (), 1u);
}

TEST_F (NewsDownload, UnansweredRequestEndsAfterTheTimeout)
{
    service.setAnswer ("/api/news", { 200, {}, 0, true });

    const auto started = juce::Time::getMillisecondCounter ();
    // The connection is accepted but never answered. With a 1000 ms timeout, the whole download
    // must end within 6 s.
    EXPECT_TRUE (download ("/api/news", 1000).empty ());
    EXPECT_LT (juce::Time::getMillisecondCounter () - started, 6000u);
}

TEST (NewsDownloadWithoutService, ClosedPortEndsAtOnceWithoutItems)
{
    // Nothing listens on this port, so the refused connection ends the download within 5 s.
    QV_NewsfeedThread thread (korvinate::NewsServiceConfig::fromPlainText (
        "http://127.0.0.1:" + juce::String (LocalNewsService::closedPort ()), "/api/news", "a:b", 3000));
    thread.setPluginTag (productCode);
    thread.startThread ();

    ASSERT_TRUE (waitForDownload (thread, 5000));
    EXPECT_TRUE (thread.getDownloadedItems ().empty ());
}

TEST (NewsDownloadWithoutService, OfflineServiceIsNeverAsked)
{
    // With the offline configuration, the thread must report done within 2 s and return no items.
    QV_NewsfeedThread thread (korvinate::NewsServiceConfig::offline ());
    thread.startThread ();

    ASSERT_TRUE (waitForDownload (thread, 2000));
    EXPECT_TRUE (thread.getDownloadedItems ().empty ());
}

TEST_F (NewsDownload, DestroyingDuringAHangingRequestIsQuick)
{
    service.setAnswer ("/api/news", { 200, {}, 0, true });
    // With a 10 s timeout only stopping can end the download early. Waiting for the logged request
    // ensures the thread is inside the request when reset runs.
    thread = std::make_unique<QV_NewsfeedThread> (service.configFor ("/api/news", 10000));
    thread->setPluginTag (productCode);
    thread->startThread ();

    ASSERT_TRUE (newstest::runMessageLoopUntil ([this] { return !service.getRequests ().empty (); }, 5000));
    const auto started = juce::Time::getMillisecondCounter ();
    thread.reset ();
    EXPECT_LT (juce::Time::getMillisecondCounter () - started, 5000u);
}

TEST_F (NewsDownload, InstanceDestroyedRightAfterItsStartAsksNothing)
{
    // A host's plug-in scan creates and destroys instances at once: their
    // threads end during the wait before the request, so the stop does not
    // wait for the network.
    service.setAnswer ("/api/news", { 200, {}, 0, true });
    for (int i = 0; i < 5; ++i)
    {
        thread = std::make_unique<QV_NewsfeedThread> (service.configFor ("/api/news", 10000));
        thread->setPluginTag (productCode);
        thread->startThread ();
        thread.reset ();
    }
    // Give a request that should not exist the time to arrive.
    newstest::runMessageLoopUntil ([] { return false; }, QV_NewsfeedThread::requestDelayMs + 200);
    EXPECT_TRUE (service.getRequests ().empty ());
}

TEST_F (NewsDownload, StopBeforeTheAnswerLeavesNoItems)
{
    // The 1500 ms delay keeps the answer pending when the stop arrives. stopThread returns true
    // when the thread ends within 3 s.
    service.setAnswer ("/api/news", { 200, validArray, 1500 });
    thread = std::make_unique<QV_NewsfeedThread> (service.configFor ("/api/news", 10000));
    thread->setPluginTag (productCode);
    thread->startThread ();
    ASSERT_TRUE (newstest::runMessageLoopUntil ([this] { return !service.getRequests ().empty (); }, 5000));

    EXPECT_TRUE (thread->stopThread (3000));
    EXPECT_TRUE (thread->getDownloadedItems ().empty ());
}

TEST (NewsLink, TrackingQueryIsAppendedToEveryUrl)
{
    const struct
    {
        const char* url;
        const char* expected;
    } cases[] = {
        { "https://korvinate.com/news/1", "https://korvinate.com/news/1?utm_source=KRVPLG21I" },
        { "https://korvinate.com/p?id=4", "https://korvinate.com/p?id=4?utm_source=KRVPLG21I" },
        { "", "?utm_source=KRVPLG21I" },
    };
    // The query is appended to any string, the empty string included.
    for (const auto& c : cases)
        EXPECT_EQ (QV_NewsfeedThread::trackedLink (c.url, productCode), juce::String (c.expected) + campaignSuffix)
            << c.url;
}

TEST (NewsFilter, WithoutProductCodeUntaggedEntriesAreDropped)
{
    const auto items =
        QV_NewsfeedThread::itemsFromResponse (juce::JSON::parse (R"([{"id": 1}, {"id": 2, "tags": "news"}])"), {});
    ASSERT_EQ (items.size (), 1u);
    EXPECT_EQ (items[0].id, 2);
    EXPECT_FALSE (items[0].isForThisPlugin);
}

TEST (NewsFilter, OutOfRangeIdsAreClamped)
{
    const auto items = QV_NewsfeedThread::itemsFromResponse (
        juce::JSON::parse (
            R"([{"id": 1e20, "tags": "news"}, {"id": -5000000000, "tags": "news"}, {"id": 7.9, "tags": "news"}])"),
        productCode);
    // Ids are clamped to the int range and fractions are truncated: 1e20 → max, -5000000000 → min,
    // 7.9 → 7.
    ASSERT_EQ (items.size (), 3u);
    EXPECT_EQ (items[0].id, std::numeric_limits<int>::max ());
    EXPECT_EQ (items[1].id, std::numeric_limits<int>::min ());
    EXPECT_EQ (items[2].id, 7);
}
} // namespace
