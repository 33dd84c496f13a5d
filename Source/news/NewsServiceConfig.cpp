/*
 * Produces news service configurations in three ways: from plain strings, each scrambled on the
 * way in; as an offline configuration with empty fields; or as the build's service, assembled from
 * the scrambled byte arrays. A process-wide replacement, guarded by a mutex, takes precedence over
 * the build's service. It also reads the offline environment variable.
 */
#include "news/NewsServiceConfig.h"

#include "news/NewsServiceBytes.h"

#include <mutex>

namespace korvinate
{
namespace
{
std::mutex replacementMutex;
std::optional<NewsServiceConfig> replacementService;
} // namespace

NewsServiceConfig NewsServiceConfig::fromPlainText (const juce::String& baseAddress, const juce::String& newsPath,
                                                    const juce::String& credentials, int connectionTimeoutMs)
{
    NewsServiceConfig config;
    config.baseAddress = ScrambledText::fromPlainText (baseAddress);
    config.newsPath = ScrambledText::fromPlainText (newsPath);
    config.credentials = ScrambledText::fromPlainText (credentials);
    config.connectionTimeoutMs = connectionTimeoutMs;
    return config;
}

NewsServiceConfig NewsServiceConfig::offline ()
{
    // Every text is left empty and the timeout keeps its 3000 ms default.
    return {};
}

NewsServiceConfig defaultNewsServiceConfig ()
{
    {
        // The lock covers only the check and the copy. The config is returned by value, so a later
        // replacement does not affect stores created earlier.
        const std::lock_guard<std::mutex> guard (replacementMutex);
        if (replacementService.has_value ())
            return *replacementService;
    }

    NewsServiceConfig config;
    config.baseAddress = { newsbytes::baseAddress, newsbytes::baseAddressLength, newsbytes::key };
    config.newsPath = { newsbytes::newsPath, newsbytes::newsPathLength, newsbytes::key };
    config.credentials = { newsbytes::credentials, newsbytes::credentialsLength, newsbytes::key };
    return config;
}

bool isOfflineRequested ()
{
    const auto value = juce::SystemStats::getEnvironmentVariable (offlineVariable, {});
    // For example, "1" or "yes" request offline, while "0" or an unset variable do not.
    return value.isNotEmpty () && value != "0";
}

void replaceDefaultNewsService (std::optional<NewsServiceConfig> replacement)
{
    const std::lock_guard<std::mutex> guard (replacementMutex);
    // Assigning std::nullopt clears the replacement, so the next call falls back to the build's
    // bytes.
    replacementService = std::move (replacement);
}
} // namespace korvinate
