#pragma once

#include "news/NewsServiceConfig.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <initializer_list>

namespace newstest
{
struct Entry
{
    int id;
    const char* title;
    const char* url;
    const char* tags;
};

// A service answer: a JSON array of entries with "id", "title", "url" and "tags".
inline juce::String newsArray (std::initializer_list<Entry> entries)
{
    juce::Array<juce::var> elements;
    for (const auto& entry : entries)
    {
        auto* object = new juce::DynamicObject ();
        object->setProperty ("id", entry.id);
        object->setProperty ("title", juce::String (entry.title));
        object->setProperty ("url", juce::String (entry.url));
        object->setProperty ("tags", juce::String (entry.tags));
        object->setProperty ("summary", "ignored");
        elements.add (juce::var (object));
    }
    return juce::JSON::toString (juce::var (elements), true);
}

// Runs the message loop (timers included) until done () or the time is up.
inline bool runMessageLoopUntil (const std::function<bool ()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter () + (juce::uint32) timeoutMs;
    while (!done ())
    {
        if (juce::Time::getMillisecondCounter () > deadline)
            return false;
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    }
    return true;
}

// Points the news stores created while it lives (those of processors
// included) at the given service, and restores the previous one afterwards.
class ScopedNewsService
{
public:
    explicit ScopedNewsService (const korvinate::NewsServiceConfig& service) :
        previous (korvinate::defaultNewsServiceConfig ())
    {
        korvinate::replaceDefaultNewsService (service);
    }
    ~ScopedNewsService () { korvinate::replaceDefaultNewsService (previous); }

private:
    korvinate::NewsServiceConfig previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedNewsService)
};

// A scratch folder that is removed again with the fixture.
class ScratchFolder
{
public:
    ScratchFolder () : folder (juce::File::createTempFile ("scorchbox-news")) { folder.createDirectory (); }
    ~ScratchFolder () { folder.deleteRecursively (); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& get () const noexcept { return folder; }

private:
    juce::File folder;
};
} // namespace newstest
