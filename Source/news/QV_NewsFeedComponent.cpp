#include "news/QV_NewsFeedComponent.h"

namespace korvinate
{
namespace
{
constexpr juce::uint32 badgeColour = 0xffb22c2c;
constexpr juce::uint32 readItemColour = 0xffacacac;
constexpr juce::uint32 starColour = 0xffc8c842;
constexpr juce::uint32 dotColour = 0xff42a2c8;

enum TimerPurpose
{
    noPurpose = 0,
    waitingForMenuSeen = 1
};

// A bell outline in a unit square, for builds without the icon font.
juce::Path bellOutline ()
{
    juce::Path bell;
    bell.startNewSubPath (0.12f, 0.78f);
    bell.quadraticTo (0.22f, 0.70f, 0.22f, 0.48f);
    bell.cubicTo (0.22f, 0.20f, 0.78f, 0.20f, 0.78f, 0.48f);
    bell.quadraticTo (0.78f, 0.70f, 0.88f, 0.78f);
    bell.closeSubPath ();
    bell.addCentredArc (0.5f, 0.80f, 0.10f, 0.10f, 0.0f, juce::MathConstants<float>::halfPi,
                        juce::MathConstants<float>::halfPi * 3.0f, true);
    bell.addEllipse (0.45f, 0.09f, 0.10f, 0.10f);
    return bell;
}

int atLeastOnePixel (float size)
{
    return juce::jmax (1, static_cast<int> (size));
}
} // namespace

void QV_NewsFeedComponent::notificationIcon::paint (juce::Graphics& g)
{
    if (count <= 0)
        return;

    g.setColour (juce::Colour (badgeColour));
    g.fillRoundedRectangle (1.0f, 1.0f, static_cast<float> (getWidth () - 2), static_cast<float> (getHeight () - 2),
                            2.0f);

    const juce::Rectangle<int> textArea (3, 3, getWidth () - 6, getHeight () - 6);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (static_cast<float> (juce::jmax (1, textArea.getHeight ()))));
    g.drawFittedText (juce::String (count), textArea, juce::Justification::centred, 1);
}

QV_NewsFeedComponent::QV_NewsFeedComponent (juce::Colour glyphColourToUse, juce::Typeface::Ptr iconTypeface) :
    glyphColour (glyphColourToUse),
    iconFace (std::move (iconTypeface)),
    launchLink ([] (const juce::URL& url) { url.launchInDefaultBrowser (); })
{
    // Clicks on the badge belong to the bell.
    badge.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (badge);
}

QV_NewsFeedComponent::~QV_NewsFeedComponent ()
{
    stopTimer ();
}

void QV_NewsFeedComponent::paint (juce::Graphics& g)
{
    const auto height = juce::jlimit (0.1f, 10000.0f, scaleX * 12.0f);
    g.setColour (glyphColour);

    if (iconFace != nullptr)
    {
        g.setFont (juce::Font (iconFace).withHeight (height));
        g.drawFittedText (juce::String::charToString (bellGlyph), getLocalBounds (), juce::Justification::centred, 1);
        return;
    }

    const auto area = getLocalBounds ().toFloat ().withSizeKeepingCentre (height, height);
    auto bell = bellOutline ();
    bell.applyTransform (juce::AffineTransform::scale (height).translated (area.getX (), area.getY ()));
    g.strokePath (bell, juce::PathStrokeType (juce::jmax (1.0f, 0.08f * height)));
}

void QV_NewsFeedComponent::resized ()
{
    const int w = getWidth ();
    badge.setBounds (w / 2, 4, w / 3, w / 3);
}

void QV_NewsFeedComponent::mouseDown (const juce::MouseEvent&)
{
    auto menu = createNewsMenu ();
    const auto options = juce::PopupMenu::Options ().withTargetComponent (this).withStandardItemHeight (
        static_cast<int> (scaleY * 30.0f));

    juce::Component::SafePointer<QV_NewsFeedComponent> safeThis (this);
    menu.showMenuAsync (options,
                        [safeThis] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->menuItemChosen (result);
                        });

    timerPurpose = waitingForMenuSeen;
    startTimer (menuSeenDelayMs);
}

void QV_NewsFeedComponent::timerCallback ()
{
    if (timerPurpose == waitingForMenuSeen && !menuSeen)
        menuSeen = true;
    timerPurpose = noPurpose;
    stopTimer ();
}

juce::PopupMenu QV_NewsFeedComponent::createNewsMenu () const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel ());

    if (downloadedItems.empty ())
    {
        menu.addItem (1, "No news to display", true);
        return menu;
    }

    for (size_t i = 0; i < downloadedItems.size (); ++i)
    {
        const auto& item = downloadedItems[i];
        juce::PopupMenu::Item entry (item.title);
        entry.setID (static_cast<int> (i) + 1);

        const auto* cached = findCacheEntry (item.id);
        if (cached != nullptr && cached->newsRead && !item.isForThisPlugin)
            entry.setColour (juce::Colour (readItemColour));
        else
            entry.setImage (
                std::make_unique<juce::DrawableImage> (item.isForThisPlugin ? createStarIcon () : createDotIcon ()));
        menu.addItem (std::move (entry));
    }
    return menu;
}

void QV_NewsFeedComponent::menuItemChosen (int result)
{
    if (result < 1 || result > static_cast<int> (downloadedItems.size ()))
        return;

    const auto& link = downloadedItems[static_cast<size_t> (result - 1)].link;
    if (isLaunchableLink (link) && launchLink != nullptr)
        launchLink (juce::URL (link));
}

bool QV_NewsFeedComponent::isLaunchableLink (const juce::String& link)
{
    const auto scheme = link.upToFirstOccurrenceOf ("://", false, false);
    if (!(scheme.equalsIgnoreCase ("http") || scheme.equalsIgnoreCase ("https")))
        return false;

    const auto host = link.fromFirstOccurrenceOf ("://", false, false).initialSectionNotContaining ("/?#");
    if (host.isEmpty ())
        return false;

    // The system browser is started through a shell command line, so only
    // characters that are inert inside double quotes may reach it.
    return link.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@!&'()*+,;=%");
}

void QV_NewsFeedComponent::setDownloadedItems (std::vector<NewsItem> items)
{
    downloadedItems = std::move (items);
    repaint ();
}

void QV_NewsFeedComponent::setCacheEntries (std::vector<NewsCacheEntry> entries)
{
    cacheEntries = std::move (entries);
}

void QV_NewsFeedComponent::setUnreadCount (int count)
{
    badge.setCount (count);
    badge.repaint ();
    repaint ();
}

void QV_NewsFeedComponent::setScaleFactors (float newScaleX, float newScaleY)
{
    scaleX = newScaleX;
    scaleY = newScaleY;
    repaint ();
}

void QV_NewsFeedComponent::setIconTypeface (juce::Typeface::Ptr typeface)
{
    iconFace = std::move (typeface);
    repaint ();
}

void QV_NewsFeedComponent::setLinkLauncher (LinkLauncher launcher)
{
    launchLink = std::move (launcher);
}

juce::Image QV_NewsFeedComponent::createStarIcon () const
{
    juce::Image image (juce::Image::ARGB, atLeastOnePixel (scaleX * 15.0f), atLeastOnePixel (scaleY * 15.0f), true);
    const auto w = static_cast<float> (image.getWidth ());
    const auto h = static_cast<float> (image.getHeight ());
    const float outer = 0.45f * h, inner = 0.2f * h;

    juce::Path star;
    for (int corner = 0; corner < 10; ++corner)
    {
        const auto radius = (corner % 2 == 0) ? outer : inner;
        const auto angle = juce::degreesToRadians (36.0f * static_cast<float> (corner));
        const juce::Point<float> p (w * 0.5f + radius * std::sin (angle), h * 0.5f - radius * std::cos (angle));
        if (corner == 0)
            star.startNewSubPath (p);
        else
            star.lineTo (p);
    }
    star.closeSubPath ();

    juce::Graphics g (image);
    g.setColour (juce::Colour (starColour));
    g.fillPath (star);
    return image;
}

juce::Image QV_NewsFeedComponent::createDotIcon () const
{
    juce::Image image (juce::Image::ARGB, atLeastOnePixel (scaleX * 8.0f), atLeastOnePixel (scaleY * 8.0f), true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (dotColour));
    g.fillEllipse (image.getBounds ().toFloat ());
    return image;
}

const NewsCacheEntry* QV_NewsFeedComponent::findCacheEntry (int newsId) const
{
    const auto found = std::find_if (cacheEntries.begin (), cacheEntries.end (),
                                     [newsId] (const NewsCacheEntry& entry) { return entry.newsID == newsId; });
    return found != cacheEntries.end () ? &*found : nullptr;
}
} // namespace korvinate
