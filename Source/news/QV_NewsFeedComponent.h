#pragma once

#include "news/NewsCacheEntry.h"
#include "news/NewsItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace korvinate
{
// The bell in the editor: an unread badge, and on a click a menu of the news
// titles whose entries open their links in the web browser.
class QV_NewsFeedComponent : public juce::Component, public juce::Timer
{
public:
    // The red badge with the unread count.
    class notificationIcon : public juce::Component
    {
    public:
        void setCount (int newCount) { count = newCount; }
        int getCount () const noexcept { return count; }

        void paint (juce::Graphics& g) override;

    private:
        int count = 0;
    };

    using LinkLauncher = std::function<void (const juce::URL&)>;

    // The menu counts as seen this long after it was opened.
    static constexpr int menuSeenDelayMs = 2000;
    static constexpr juce::juce_wchar bellGlyph = 0xf0a2;

    // Without an icon typeface the bell is drawn as an outline of its own.
    explicit QV_NewsFeedComponent (juce::Colour glyphColourToUse, juce::Typeface::Ptr iconTypeface = nullptr);
    ~QV_NewsFeedComponent () override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized () override;
    void timerCallback () override;

    // Hand-overs from the news store, on the message thread.
    void setDownloadedItems (std::vector<NewsItem> items);
    void setCacheEntries (std::vector<NewsCacheEntry> entries);
    // Sets the badge and repaints it and the bell.
    void setUnreadCount (int count);

    void setScaleFactors (float newScaleX, float newScaleY);
    void setIconTypeface (juce::Typeface::Ptr typeface);
    // Replaces the system browser, e.g. in tests.
    void setLinkLauncher (LinkLauncher launcher);

    bool isMenuSeen () const noexcept { return menuSeen; }
    const notificationIcon& getBadge () const noexcept { return badge; }

    // The news menu as mouseDown shows it, and what choosing entry `result` does.
    juce::PopupMenu createNewsMenu () const;
    void menuItemChosen (int result);

    // Only http and https links without shell-special characters are opened;
    // anything else is shown in the menu but never handed to the system.
    static bool isLaunchableLink (const juce::String& link);

private:
    juce::Image createStarIcon () const;
    juce::Image createDotIcon () const;
    const NewsCacheEntry* findCacheEntry (int newsId) const;

    std::vector<NewsItem> downloadedItems;
    std::vector<NewsCacheEntry> cacheEntries;
    juce::Colour glyphColour;
    int timerPurpose = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    bool menuSeen = false;
    notificationIcon badge;
    juce::Typeface::Ptr iconFace;
    LinkLauncher launchLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_NewsFeedComponent)
};
} // namespace korvinate
