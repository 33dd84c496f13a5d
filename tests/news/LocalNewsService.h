#pragma once

#include "news/NewsServiceConfig.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// A scripted stand-in for the news service on 127.0.0.1, on a free port. It
// checks the request the way the real service does (GET, JSON content type,
// basic authorisation) and answers each path with the answer set for it.
class LocalNewsService : private juce::Thread
{
public:
    struct Answer
    {
        int status = 200;
        juce::String body;
        // Time before the answer is sent.
        int delayMs = 0;
        // Accept the request and never answer it.
        bool hang = false;
    };

    struct Request
    {
        juce::String method;
        juce::String path;
        // Header names in lower case.
        std::map<juce::String, juce::String> headers;
    };

    static constexpr const char* user = "scorchbox-test";
    static constexpr const char* password = "local-only";

    LocalNewsService ();
    ~LocalNewsService () override;

    int getPort () const noexcept { return port; }
    juce::String getBaseAddress () const;

    void setAnswer (const juce::String& path, Answer answer);
    std::vector<Request> getRequests () const;

    // A service configuration for the download thread that asks this service for path.
    korvinate::NewsServiceConfig configFor (const juce::String& path, int connectionTimeoutMs = 3000,
                                            const juce::String& credentials = juce::String (user) + ":" +
                                                                              password) const;

    // A loopback port on which nothing listens.
    static int closedPort ();

private:
    void run () override;
    void serve (juce::StreamingSocket& client);
    bool readRequest (juce::StreamingSocket& client, Request& request);
    Answer answerFor (const Request& request) const;
    void hangUntilClosed (juce::StreamingSocket& client);

    juce::StreamingSocket listener;
    int port = 0;
    mutable juce::CriticalSection lock;
    std::map<juce::String, Answer> answers;
    std::vector<Request> requests;
};
