#pragma once

#include "news/ScrambledText.h"

#include <optional>

namespace korvinate
{
// The product code the service tags this plug-in's own news with.
inline constexpr const char* newsProductCode = "KRVPLG21I";
// Name of the read-mark cache inside the settings folder.
inline constexpr const char* newsCacheFileName = "newsfeed.xml";

// Where the download thread asks for news. The request goes to the base
// address followed by the news path; the credentials text ("user:password")
// is sent as HTTP basic authorisation.
struct NewsServiceConfig
{
    ScrambledText baseAddress;
    ScrambledText newsPath;
    ScrambledText credentials;
    // Bounds the connection and any stall of the answer, so a dead service
    // never keeps a plug-in instance from being removed for long.
    int connectionTimeoutMs = 3000;

    static NewsServiceConfig fromPlainText (const juce::String& baseAddress, const juce::String& newsPath,
                                            const juce::String& credentials, int connectionTimeoutMs);
    // A service that is never asked: the download ends at once without items.
    static NewsServiceConfig offline ();
};

// An environment variable that, set to anything but "" or "0", keeps every
// instance of the process from asking for news, as the "Disable Newsfeed"
// setting does. Offline tools that host the plug-in (scorchbox-render) set it.
inline constexpr const char* offlineVariable = "SCORCHBOX_OFFLINE";
bool isOfflineRequested ();

// The build's service, or the replacement installed below.
NewsServiceConfig defaultNewsServiceConfig ();

// Replaces the build's service for every news store created afterwards in this
// process (test programs point it at a local service or switch it off);
// std::nullopt restores the build's service.
void replaceDefaultNewsService (std::optional<NewsServiceConfig> replacement);
} // namespace korvinate
