#include "news/QV_NewsfeedProcessor.h"

#include "storage/PluginSettings.h"

#include <algorithm>

namespace korvinate
{
QV_NewsfeedProcessor::QV_NewsfeedProcessor (NewsServiceConfig service) : newsfeedThread (std::move (service)) {}

QV_NewsfeedProcessor::~QV_NewsfeedProcessor ()
{
    stop ();
}

void QV_NewsfeedProcessor::stop ()
{
    stopTimer ();
    newsfeedThread.stop ();
}

void QV_NewsfeedProcessor::start (const juce::String& cacheFilePath, const juce::String& productCode,
                                  bool newsfeedDisabled)
{
    // The news is fetched once per instance; the thread is never restarted.
    if (started)
        return;
    started = true;

    newsCacheFile = cacheFilePath;
    pluginTag = productCode;
    newsfeedThread.setPluginTag (productCode);

    if (newsfeedDisabled || isOfflineRequested ())
    {
        // Nothing is fetched and the cache keeps its marks for a later run with news.
        newsReady = true;
        return;
    }

    newsfeedThread.startThread ();
    startTimer (pollIntervalMs);
}

void QV_NewsfeedProcessor::timerCallback ()
{
    if (!newsfeedThread.isDownloadDone ())
        return;
    stopTimer ();

    downloadedItems = newsfeedThread.getDownloadedItems ();

    bool changed = false;
    if (!cacheFileExists ())
    {
        const juce::ScopedLock sl (lock);
        writeNewsCache (ReadMarks::asDownloaded);
        loadNewsCache ();
    }
    else
    {
        loadNewsCache ();
        const int firstDownloadedId = downloadedItems.empty () ? 0 : downloadedItems.front ().id;
        const int firstCachedId = cacheEntries.empty () ? 0 : cacheEntries.front ().newsID;
        changed = downloadedItems.size () != cacheEntries.size () || firstDownloadedId != firstCachedId;
    }

    countUnread (changed);
    newsReady = true;
}

void QV_NewsfeedProcessor::loadNewsCache ()
{
    const juce::ScopedLock sl (lock);
    if (!cacheFileExists ())
        return;

    cacheEntries.clear ();
    // A file that does not parse counts as a cache without entries.
    parsedCache = juce::parseXML (cacheFile ());
    if (parsedCache == nullptr || !parsedCache->hasTagName ("NEWSFEED"))
        return;

    for (const auto* child : parsedCache->getChildWithTagNameIterator ("NEWS_ITEM"))
        cacheEntries.push_back ({ child->getIntAttribute ("newsID", 0), child->getBoolAttribute ("newsRead"),
                                  child->getBoolAttribute ("isForThisPlugin") });
}

void QV_NewsfeedProcessor::countUnread (bool changed)
{
    if (!cacheFileExists ())
        return;

    unreadCount = 0;
    if (changed)
    {
        for (const auto& item : downloadedItems)
        {
            const bool known = std::any_of (cacheEntries.begin (), cacheEntries.end (),
                                            [&item] (const NewsCacheEntry& entry) { return entry.newsID == item.id; });
            if (!known)
                ++unreadCount;
        }
    }
    else
    {
        unreadCount = static_cast<int> (std::count_if (cacheEntries.begin (), cacheEntries.end (),
                                                       [] (const NewsCacheEntry& entry) { return !entry.newsRead; }));
    }
    hasUnread = unreadCount > 0;
}

void QV_NewsfeedProcessor::writeNewsCache (ReadMarks rule)
{
    const juce::ScopedLock sl (lock);
    const auto file = cacheFile ();
    if (file == juce::File ())
        return;

    juce::XmlElement root ("NEWSFEED");
    for (const auto& item : downloadedItems)
    {
        auto* entry = root.createNewChildElement ("NEWS_ITEM");
        entry->setAttribute ("newsID", item.id);
        entry->setAttribute ("newsRead", (rule == ReadMarks::allRead || item.read) ? 1 : 0);
        entry->setAttribute ("isForThisPlugin", item.isForThisPlugin ? 1 : 0);
    }
    // A failed write is not reported: the counts then follow whatever the file holds.
    root.writeTo (file);
}

void QV_NewsfeedProcessor::markAllRead ()
{
    if (!hasUnread)
        return;

    const juce::ScopedLock sl (lock);
    writeNewsCache (ReadMarks::allRead);
    hasUnread = false;
    loadNewsCache ();
    countUnread (false);
}

juce::File QV_NewsfeedProcessor::cacheFile () const
{
    // A relative or empty path would land wherever the host's working folder
    // happens to be; the settings' own path rule refuses those.
    return PluginSettings::fileAt (newsCacheFile);
}

bool QV_NewsfeedProcessor::cacheFileExists () const
{
    const auto file = cacheFile ();
    return file != juce::File () && file.existsAsFile ();
}
} // namespace korvinate
