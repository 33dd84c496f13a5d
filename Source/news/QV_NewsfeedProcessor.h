#pragma once

#include "news/NewsCacheEntry.h"
#include "news/NewsItem.h"
#include "news/QV_NewsfeedThread.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace korvinate
{
// Owns the download thread, waits for it on the message thread and counts the
// unread news against the "newsfeed.xml" cache of read marks.
class QV_NewsfeedProcessor : public juce::Timer
{
public:
    static constexpr int pollIntervalMs = 500;

    // How writeNewsCache sets each item's newsRead attribute.
    enum class ReadMarks
    {
        asDownloaded,
        allRead
    };

    explicit QV_NewsfeedProcessor (NewsServiceConfig service = defaultNewsServiceConfig ());
    ~QV_NewsfeedProcessor () override;

    // Called once, by the processor after its settings are loaded. With the
    // news feed disabled no request is made and the store is ready at once,
    // empty, with nothing unread.
    void start (const juce::String& cacheFilePath, const juce::String& productCode, bool newsfeedDisabled);

    // Stops the polling and the download (waiting at most the thread's stop
    // limit); the owner calls it before anything else goes away.
    void stop ();
    // True while the download thread runs.
    bool isDownloadRunning () const { return newsfeedThread.isThreadRunning (); }

    void timerCallback () override;

    void loadNewsCache ();
    void countUnread (bool changed);
    void writeNewsCache (ReadMarks rule);
    // Run once the user has looked at the news menu.
    void markAllRead ();

    // The rest is read on the message thread once isNewsReady () is true.
    bool isNewsReady () const noexcept { return newsReady; }
    const std::vector<NewsItem>& getDownloadedItems () const noexcept { return downloadedItems; }
    const std::vector<NewsCacheEntry>& getCacheEntries () const noexcept { return cacheEntries; }
    int getUnreadCount () const noexcept { return unreadCount; }
    bool hasUnreadItems () const noexcept { return hasUnread; }
    const juce::String& getNewsCacheFile () const noexcept { return newsCacheFile; }
    const juce::String& getPluginTag () const noexcept { return pluginTag; }

private:
    // The cache file, or a null file when the configured path is not absolute.
    juce::File cacheFile () const;
    bool cacheFileExists () const;

    juce::CriticalSection lock;
    QV_NewsfeedThread newsfeedThread;
    std::vector<NewsItem> downloadedItems;
    std::vector<NewsCacheEntry> cacheEntries;
    juce::String newsCacheFile;
    juce::String pluginTag;
    int unreadCount = 0;
    bool hasUnread = false;
    bool newsReady = false;
    bool started = false;
    std::unique_ptr<juce::XmlElement> parsedCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_NewsfeedProcessor)
};
} // namespace korvinate
