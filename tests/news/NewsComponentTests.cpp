/*
 * Checks the news bell's badge, menu and link handling without a display. It paints into images
 * and inspects the menus the component builds. The badge tests render notificationIcon at several
 * counts and sizes and scan the pixels for the red box and the light text. The menu tests supply
 * downloaded items and cache entries, then walk the resulting PopupMenu to check ids, text colours
 * and icon images. The choice tests replace the link launcher with a recorder and check which
 * entry opens which URL. The item helper appends the same tracking query the download code adds,
 * so compared links include it.
 */
#include "news/QV_NewsFeedComponent.h"

#include <gtest/gtest.h>

#include <vector>

using korvinate::NewsCacheEntry;
using korvinate::NewsItem;
using korvinate::QV_NewsFeedComponent;

// The bell without a display: the badge drawn into an image, the news menu as
// it is built, and what choosing an entry opens.
namespace
{
// The drawing code must produce these exact ARGB values. They are compared with getARGB, so any
// change in colour or alpha fails the test.
constexpr juce::uint32 badgeRed = 0xffb22c2c;
constexpr juce::uint32 readGrey = 0xffacacac;
constexpr juce::uint32 starYellow = 0xffc8c842;
constexpr juce::uint32 dotBlue = 0xff42a2c8;
constexpr const char* suffix = "?utm_source=KRVPLG21I&utm_medium=newsfeed&utm_campaign=plugin_newsfeed";

// Builds an item the way a download would: the link gets the suffix, and tags and isForThisPlugin
// agree with each other.
NewsItem item (int id, const char* title, bool ours, const juce::String& url = "https://k.example/n")
{
    NewsItem result;
    result.id = id;
    result.title = title;
    result.link = url + suffix;
    result.tags = ours ? "KRVPLG21I" : "news";
    result.isForThisPlugin = ours;
    return result;
}

// The image is cleared on creation, so every pixel the badge does not paint keeps alpha 0.
juce::Image paintBadge (int count, int size)
{
    QV_NewsFeedComponent::notificationIcon badge;
    badge.setSize (size, size);
    badge.setCount (count);
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    badge.paintEntireComponent (g, true);
    return image;
}

// White text over the red box: the box itself has almost no green.
bool isTextPixel (juce::Colour colour)
{
    // e.g. badgeRed has green 0x2c, below the 0x60 cut, and white has 0xff. Antialiased edge
    // pixels count only once their green passes 0x60.
    return colour.getAlpha () == 0xff && colour.getGreen () > 0x60;
}

struct PaintedBadge
{
    int count;
    int size;
    bool drawsAnything;
};

class BadgeDrawing : public ::testing::TestWithParam<PaintedBadge>
{
};

TEST_P (BadgeDrawing, RedBoxWithTheCountCentred)
{
    const auto [count, size, drawsAnything] = GetParam ();
    const auto image = paintBadge (count, size);

    // Counts every pixel that is not fully transparent and grows whiteArea to the bounding box of
    // the text pixels. The first text pixel seeds the box and later ones widen it.
    int painted = 0;
    juce::Rectangle<int> whiteArea;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getAlpha () != 0)
                ++painted;
            if (isTextPixel (pixel))
                whiteArea =
                    whiteArea.isEmpty () ? juce::Rectangle<int> (x, y, 1, 1) : whiteArea.getUnion ({ x, y, 1, 1 });
        }

    // A count of zero or less must leave the whole image transparent.
    if (!drawsAnything)
    {
        EXPECT_EQ (painted, 0);
        return;
    }

    // The box leaves a one-pixel margin and is red where the text is not.
    EXPECT_EQ (image.getPixelAt (0, size / 2).getAlpha (), 0);
    EXPECT_EQ (image.getPixelAt (size - 1, size / 2).getAlpha (), 0);
    // Column 2 and row size - 3 lie inside the box but away from the centred text at these sizes.
    EXPECT_EQ (image.getPixelAt (2, size / 2).getARGB (), badgeRed);
    EXPECT_EQ (image.getPixelAt (size / 2, size - 3).getARGB (), badgeRed);

    // The text stays inside the inner area and sits in its middle.
    ASSERT_FALSE (whiteArea.isEmpty ());
    // e.g. at size 40 the inner area is (3, 3, 34, 34), so the text may not touch the box edge.
    EXPECT_TRUE (juce::Rectangle<int> (3, 3, size - 6, size - 6).contains (whiteArea)) << whiteArea.toString ();
    // The tolerance is 2 px up to size 29 and size / 10 above that, e.g. 2 px at 13 and 26, and 4
    // px at 40.
    const int tolerance = juce::jmax (2, size / 10);
    EXPECT_LE (std::abs (whiteArea.getCentreX () - size / 2), tolerance) << whiteArea.toString ();
    EXPECT_LE (std::abs (whiteArea.getCentreY () - size / 2), tolerance) << whiteArea.toString ();
}

// The zero and negative counts must draw nothing. The 13 px case checks that a two-digit count
// still fits the small inner area.
INSTANTIATE_TEST_SUITE_P (Counts, BadgeDrawing,
                          ::testing::Values (PaintedBadge{ 0, 40, false }, PaintedBadge{ -3, 40, false },
                                             PaintedBadge{ 12, 40, true }, PaintedBadge{ 12, 13, true },
                                             PaintedBadge{ 1, 26, true }));

// One menu entry as the bell builds it.
struct Entry
{
    int id;
    juce::String text;
    juce::Colour colour;
    juce::Image image;
};

// Flattens a menu in order. Only images held as DrawableImage are captured; any other kind leaves
// the entry's image invalid.
std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
    {
        const auto& menuItem = it.getItem ();
        juce::Image image;
        if (auto* drawable = dynamic_cast<juce::DrawableImage*> (menuItem.image.get ()))
            image = drawable->getImage ();
        entries.push_back ({ menuItem.itemID, menuItem.text, menuItem.colour, image });
    }
    return entries;
}

TEST (NewsMenu, WithoutNewsOffersOneEnabledPlaceholder)
{
    QV_NewsFeedComponent bell (juce::Colours::white);
    const auto menu = bell.createNewsMenu ();

    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next ());
    // The placeholder uses id 1, which ThePlaceholderOpensNothing checks does not open anything.
    EXPECT_EQ (it.getItem ().itemID, 1);
    EXPECT_EQ (it.getItem ().text, "No news to display");
    EXPECT_TRUE (it.getItem ().isEnabled);
    EXPECT_EQ (it.getItem ().image, nullptr);
    EXPECT_FALSE (it.next ());
}

TEST (NewsMenu, ReadGeneralItemsAreGreyOwnItemsKeepTheirStarNewOnesHaveADot)
{
    QV_NewsFeedComponent bell (juce::Colours::white);
    bell.setDownloadedItems ({ item (1, "Read news", false), item (2, "Unread news", false),
                               item (3, "Read ours", true), item (4, "Unread ours", true),
                               item (5, "Uncached news", false) });
    // Item 5 has no cache entry and is expected to be treated as unread.
    bell.setCacheEntries ({ { 1, true, false }, { 2, false, false }, { 3, true, true }, { 4, false, true } });

    const auto entries = entriesOf (bell.createNewsMenu ());

    // Grey text is expected only for a read general item. Own items always show the star, and
    // other unread items show the dot.
    const struct
    {
        const char* title;
        bool grey;
        const char* icon;
    } expected[] = {
        { "Read news", true, "" },        { "Unread news", false, "dot" },   { "Read ours", false, "star" },
        { "Unread ours", false, "star" }, { "Uncached news", false, "dot" },
    };
    ASSERT_EQ (entries.size (), std::size (expected));
    for (size_t i = 0; i < entries.size (); ++i)
    {
        const auto& entry = entries[i];
        const auto& want = expected[i];
        SCOPED_TRACE (want.title);
        // Menu ids are list positions starting at 1, not news ids.
        EXPECT_EQ (entry.id, (int) i + 1);
        EXPECT_EQ (entry.text, want.title);
        EXPECT_EQ (entry.colour == juce::Colour (readGrey), want.grey);
        const juce::String icon (want.icon);
        EXPECT_EQ (entry.image.isValid (), icon.isNotEmpty ());
        if (icon == "star")
        {
            ASSERT_EQ (entry.image.getBounds (), juce::Rectangle<int> (0, 0, 15, 15));
            // The centre must be exactly yellow, and (7, 2) must fall inside the upward point.
            EXPECT_EQ (entry.image.getPixelAt (7, 7).getARGB (), starYellow);
            // The first point goes straight up: the top middle is covered, the top corners are not.
            EXPECT_NE (entry.image.getPixelAt (7, 2).getAlpha (), 0);
            EXPECT_EQ (entry.image.getPixelAt (1, 1).getAlpha (), 0);
            EXPECT_EQ (entry.image.getPixelAt (13, 1).getAlpha (), 0);
        }
        else if (icon == "dot")
        {
            ASSERT_EQ (entry.image.getBounds (), juce::Rectangle<int> (0, 0, 8, 8));
            EXPECT_EQ (entry.image.getPixelAt (4, 4).getARGB (), dotBlue);
            EXPECT_EQ (entry.image.getPixelAt (0, 0).getAlpha (), 0);
        }
    }
}

// Icon sides are 15 and 8 px times the scale, rounded down, e.g. 0.66 gives 9.9 → 9 and 5.28 → 5.
TEST (NewsMenu, IconsFollowTheScale)
{
    const struct
    {
        float sx, sy;
        juce::Rectangle<int> star, dot;
    } cases[] = {
        { 1.0f, 1.0f, { 15, 15 }, { 8, 8 } },
        { 2.0f, 2.0f, { 30, 30 }, { 16, 16 } },
        { 0.66f, 0.66f, { 9, 9 }, { 5, 5 } },
    };

    for (const auto& c : cases)
    {
        QV_NewsFeedComponent bell (juce::Colours::white);
        bell.setScaleFactors (c.sx, c.sy);
        bell.setDownloadedItems ({ item (1, "Ours", true), item (2, "News", false) });

        const auto entries = entriesOf (bell.createNewsMenu ());
        ASSERT_EQ (entries.size (), 2u);
        EXPECT_EQ (entries[0].image.getBounds (), c.star) << c.sx;
        EXPECT_EQ (entries[1].image.getBounds (), c.dot) << c.sx;
    }
}

// Choosing entries, with a launcher that records instead of starting a browser.
class NewsMenuChoice : public ::testing::Test
{
protected:
    NewsMenuChoice ()
    {
        // The recorder keeps the full URL with its parameters and starts no browser.
        bell.setLinkLauncher ([this] (const juce::URL& url) { opened.push_back (url.toString (true)); });
    }

    QV_NewsFeedComponent bell{ juce::Colours::white };
    std::vector<juce::String> opened;
};

TEST_F (NewsMenuChoice, EntryNumberSelectsTheItemAndAnythingElseOpensNothing)
{
    bell.setDownloadedItems (
        { item (7, "First", false, "https://k.example/first"), item (8, "Second", true, "http://k.example/second") });

    const struct
    {
        int result;
        const char* opens;
    } cases[] = {
        { 0, nullptr }, { -1, nullptr },   { 1, "https://k.example/first" }, { 2, "http://k.example/second" },
        { 3, nullptr }, { 1000, nullptr },
    };
    // 0 is what a dismissed JUCE menu returns. Negative values and ids past the last item must
    // open nothing.
    for (const auto& c : cases)
    {
        opened.clear ();
        bell.menuItemChosen (c.result);
        if (c.opens == nullptr)
            EXPECT_TRUE (opened.empty ()) << c.result;
        else
            EXPECT_EQ (opened, (std::vector<juce::String>{ juce::String (c.opens) + suffix })) << c.result;
    }
}

TEST_F (NewsMenuChoice, ThePlaceholderOpensNothing)
{
    // With no items, id 1 is the placeholder and must not map to any item.
    bell.menuItemChosen (1);
    EXPECT_TRUE (opened.empty ());
}

TEST_F (NewsMenuChoice, OnlyWebLinksAreOpened)
{
    const struct
    {
        const char* url;
        bool opens;
    } cases[] = {
        { "https://korvinate.com/news/1", true },
        { "http://korvinate.com/news/1", true },
        { "HTTPS://korvinate.com/news/1", true },
        { "file:///etc/passwd", false },
        { "file://localhost/home/user/.ssh/id_rsa", false },
        { "javascript:alert(1)", false },
        { "/news/1", false },
        { "news/1", false },
        { "", false },
        { "ftp://korvinate.com/x", false },
        { "smb://server/share", false },
        { "https://", false },
        { "https:///etc/passwd", false },
        { " https://korvinate.com/lead-space", false },
        { "https://korvinate.com/\"$(touch x)\"", false },
        { "https://korvinate.com/`id`", false },
    };

    std::vector<NewsItem> items;
    for (const auto& c : cases)
        items.push_back (item ((int) items.size (), "Entry", false, c.url));
    bell.setDownloadedItems (items);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        opened.clear ();
        bell.menuItemChosen ((int) i + 1);
        EXPECT_EQ (opened.size (), cases[i].opens ? 1u : 0u) << cases[i].url;
        // Launchability is judged on the stored link, which already carries the suffix.
        EXPECT_EQ (QV_NewsFeedComponent::isLaunchableLink (juce::String (cases[i].url) + suffix), cases[i].opens)
            << cases[i].url;
    }

    // Every entry is still listed, launchable or not.
    EXPECT_EQ (entriesOf (bell.createNewsMenu ()).size (), std::size (cases));
}

TEST (NewsBell, TimerWithoutAClickMarksNothingSeen)
{
    QV_NewsFeedComponent bell (juce::Colours::white);
    // Without an earlier click, a timer tick must not count the menu as seen.
    bell.timerCallback ();
    EXPECT_FALSE (bell.isMenuSeen ());
}

// The expected bounds fit x = width / 2, y = 4 and side = width / 3 rounded down, e.g. a width of
// 26 gives (13, 4, 8, 8).
TEST (NewsBell, BadgeSitsInTheUpperRightOfTheBell)
{
    const struct
    {
        int width;
        juce::Rectangle<int> badge;
    } cases[] = { { 40, { 20, 4, 13, 13 } }, { 26, { 13, 4, 8, 8 } }, { 60, { 30, 4, 20, 20 } } };

    for (const auto& c : cases)
    {
        QV_NewsFeedComponent bell (juce::Colours::white);
        bell.setSize (c.width, c.width);
        EXPECT_EQ (bell.getBadge ().getBounds (), c.badge) << c.width;
    }
}

TEST (NewsBell, CountHandOverReachesTheBadge)
{
    QV_NewsFeedComponent bell (juce::Colours::white);
    // Setting 0 after 4 checks that a zero count replaces the previous one.
    for (const int count : { 4, 0, 12 })
    {
        bell.setUnreadCount (count);
        EXPECT_EQ (bell.getBadge ().getCount (), count);
    }
}
} // namespace
