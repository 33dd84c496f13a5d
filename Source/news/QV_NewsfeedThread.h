#pragma once

#include "news/NewsItem.h"
#include "news/NewsServiceConfig.h"

#include <atomic>
#include <vector>

namespace korvinate
{
// Fetches the news list once, in the background: one authenticated GET, a JSON
// array of entries, of which those tagged "news" or with the product code are kept.
class QV_NewsfeedThread : public juce::Thread, private juce::Thread::Listener
{
public:
    // Upper bound for the owner's stop; an exit request cancels a running
    // request, so the stop normally takes a fraction of a second.
    static constexpr int stopTimeoutMs = 14000;
    // The request waits this long after the start, so that an instance that is
    // destroyed at once (a host scanning its plug-ins creates such instances)
    // asks nothing of the network and stops without delay.
    static constexpr int requestDelayMs = 500;
    // Larger answers are not news lists; they are dropped unread.
    static constexpr int maxResponseBytes = 1 << 20;

    explicit QV_NewsfeedThread (NewsServiceConfig service);
    ~QV_NewsfeedThread () override;

    // Set before the thread starts.
    void setPluginTag (const juce::String& productCode) { pluginTag = productCode; }
    const juce::String& getPluginTag () const noexcept { return pluginTag; }

    // True once the one download attempt has ended, with or without items.
    bool isDownloadDone () const noexcept { return downloadDone.load (std::memory_order_acquire); }
    // Only to be read after isDownloadDone () has returned true.
    const std::vector<NewsItem>& getDownloadedItems () const noexcept { return downloadedItems; }

    void run () override;

    // Stops the thread: at once when no request is in flight (the wait before
    // the request ends early), else after cancelling the request, at most
    // stopTimeoutMs. Also run by the destructor.
    void stop ();

    // The entries of a parsed answer that are news or meant for pluginTag, in order.
    static std::vector<NewsItem> itemsFromResponse (const juce::var& response, const juce::String& pluginTag);
    static juce::String trackedLink (const juce::String& url, const juce::String& pluginTag);

private:
    void download ();
    juce::String readBody (juce::WebInputStream& stream);
    void exitSignalSent () override;

    const NewsServiceConfig service;
    std::vector<NewsItem> downloadedItems;
    juce::String pluginTag;
    std::atomic<bool> downloadDone{ false };
    juce::WaitableEvent runEnded{ true };

    // The request in flight, so an exit request from another thread can cancel it.
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_NewsfeedThread)
};
} // namespace korvinate
