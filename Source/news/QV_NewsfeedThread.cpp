#include "news/QV_NewsfeedThread.h"

#include <limits>
#include <thread>

namespace korvinate
{
namespace
{
int readId (const juce::var& value)
{
    if (value.isDouble ())
    {
        // Out-of-range numbers would be undefined behaviour in a plain cast.
        const auto limited =
            juce::jlimit (static_cast<double> (std::numeric_limits<int>::min ()),
                          static_cast<double> (std::numeric_limits<int>::max ()), static_cast<double> (value));
        return static_cast<int> (limited);
    }
    if (value.isInt64 ())
        return static_cast<int> (juce::jlimit (static_cast<juce::int64> (std::numeric_limits<int>::min ()),
                                               static_cast<juce::int64> (std::numeric_limits<int>::max ()),
                                               static_cast<juce::int64> (value)));
    return static_cast<int> (value);
}

bool isHttpAddress (const juce::String& address)
{
    return address.startsWithIgnoreCase ("http://") || address.startsWithIgnoreCase ("https://");
}
} // namespace

QV_NewsfeedThread::QV_NewsfeedThread (NewsServiceConfig serviceToAsk) :
    juce::Thread ("Newsfeed Thread"),
    service (std::move (serviceToAsk))
{
    addListener (this);
}

QV_NewsfeedThread::~QV_NewsfeedThread ()
{
    stop ();
    removeListener (this);
}

void QV_NewsfeedThread::run ()
{
    wait (requestDelayMs);
    if (!threadShouldExit ())
        download ();
    downloadDone.store (true, std::memory_order_release);
    runEnded.signal ();
}

void QV_NewsfeedThread::stop ()
{
    if (!isThreadRunning ())
        return;

    // The base class's stop polls every 2 ms; waiting for the end of run ()
    // and then for the few instructions after it returns at once instead.
    signalThreadShouldExit ();
    notify ();
    if (runEnded.wait (stopTimeoutMs))
    {
        const auto deadline = juce::Time::getMillisecondCounter () + 100;
        while (isThreadRunning () && juce::Time::getMillisecondCounter () < deadline)
            std::this_thread::yield ();
    }
    stopThread (stopTimeoutMs);
}

void QV_NewsfeedThread::download ()
{
    const auto baseAddress = service.baseAddress.reveal ();
    if (!isHttpAddress (baseAddress))
        return;

    juce::WebInputStream stream (juce::URL (baseAddress + service.newsPath.reveal ()), false);
    stream
        .withExtraHeaders ("Content-Type: application/json\r\nAuthorization: Basic " +
                           juce::Base64::toBase64 (service.credentials.reveal ()))
        .withCustomRequestCommand ("GET")
        .withConnectionTimeout (service.connectionTimeoutMs);

    {
        const juce::ScopedLock sl (streamLock);
        activeStream = &stream;
    }
    const auto forgetStream = juce::ScopeGuard{ [this]
                                                {
                                                    const juce::ScopedLock sl (streamLock);
                                                    activeStream = nullptr;
                                                } };

    // An exit request that came before the stream was registered found nothing to cancel.
    if (threadShouldExit ())
        return;
    if (!stream.connect (nullptr) || stream.getStatusCode () != 200)
        return;

    const auto body = readBody (stream);
    if (body.isEmpty () || threadShouldExit ())
        return;

    downloadedItems = itemsFromResponse (juce::JSON::parse (body), pluginTag);
}

juce::String QV_NewsfeedThread::readBody (juce::WebInputStream& stream)
{
    juce::MemoryOutputStream body;
    char buffer[8192];

    while (!threadShouldExit ())
    {
        const auto bytesRead = stream.read (buffer, static_cast<int> (sizeof (buffer)));
        if (bytesRead <= 0)
            break;
        if (body.getDataSize () + static_cast<size_t> (bytesRead) > static_cast<size_t> (maxResponseBytes))
            return {};
        body.write (buffer, static_cast<size_t> (bytesRead));
    }

    if (threadShouldExit () || stream.isError ())
        return {};
    return body.toUTF8 ();
}

void QV_NewsfeedThread::exitSignalSent ()
{
    const juce::ScopedLock sl (streamLock);
    if (activeStream != nullptr)
        activeStream->cancel ();
}

juce::String QV_NewsfeedThread::trackedLink (const juce::String& url, const juce::String& tag)
{
    return url + "?utm_source=" + tag + "&utm_medium=newsfeed&utm_campaign=plugin_newsfeed";
}

std::vector<NewsItem> QV_NewsfeedThread::itemsFromResponse (const juce::var& response, const juce::String& tag)
{
    std::vector<NewsItem> items;
    const auto* elements = response.getArray ();
    if (elements == nullptr)
        return items;

    for (const auto& element : *elements)
    {
        NewsItem item;
        item.id = readId (element["id"]);
        item.title = element["title"].toString ();
        item.tags = element["tags"].toString ();
        item.link = trackedLink (element["url"].toString (), tag);

        // Without a product code an untagged entry must not pass as ours.
        const bool forThisPlugin = tag.isNotEmpty () && item.tags == tag;
        if (!forThisPlugin && item.tags != "news")
            continue;

        item.read = false;
        item.isForThisPlugin = forThisPlugin;
        items.push_back (std::move (item));
    }
    return items;
}
} // namespace korvinate
