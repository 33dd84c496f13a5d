/*
 * A small HTTP/1.1 server for tests that listens on a free loopback port and runs on its own
 * thread. The constructor binds the listener and starts run (), which accepts one connection at a
 * time and passes it to serve. serve parses the request with readRequest, logs it, and asks
 * answerFor for a reply. answerFor checks the method, the content type and the basic credentials
 * before it looks up the answer scripted for the path. setAnswer and getRequests share the answer
 * map and the request log with the server thread under a single lock.
 */
#include "LocalNewsService.h"

#include <cstdlib>

namespace
{
// Any status not listed here still gets a phrase, e.g. 500 gives the status line "HTTP/1.1 500
// Status".
juce::String reasonFor (int status)
{
    switch (status)
    {
        case 200:
            return "OK";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 415:
            return "Unsupported Media Type";
        default:
            return "Status";
    }
}

// The message is inserted without escaping, so callers pass fixed words, e.g. (404, "no such
// path") gives the body {"error": "no such path"}.
LocalNewsService::Answer jsonError (int status, const juce::String& message)
{
    return { status, "{\"error\": \"" + message + "\"}" };
}
} // namespace

LocalNewsService::LocalNewsService () : juce::Thread ("Local news service")
{
    // The requests go to loopback only, even where a proxy is configured.
    setenv ("no_proxy", "127.0.0.1,localhost", 1);
    // Both spellings are set because proxy-aware clients read either one; the last argument
    // overwrites any value already present.
    setenv ("NO_PROXY", "127.0.0.1,localhost", 1);

    // Port 0 lets the system pick a free port. If binding fails, port stays 0.
    if (listener.createListener (0, "127.0.0.1"))
        port = listener.getBoundPort ();
    startThread ();
}

LocalNewsService::~LocalNewsService ()
{
    // run and its helpers poll every 20 to 50 ms, so they see the exit request well inside these 5
    // s.
    stopThread (5000);
}

juce::String LocalNewsService::getBaseAddress () const
{
    return "http://127.0.0.1:" + juce::String (port);
}

void LocalNewsService::setAnswer (const juce::String& path, Answer answer)
{
    const juce::ScopedLock sl (lock);
    answers[path] = std::move (answer);
}

std::vector<LocalNewsService::Request> LocalNewsService::getRequests () const
{
    const juce::ScopedLock sl (lock);
    // Returns a copy, so the test can inspect it while the thread keeps appending.
    return requests;
}

korvinate::NewsServiceConfig LocalNewsService::configFor (const juce::String& path, int connectionTimeoutMs,
                                                          const juce::String& credentials) const
{
    return korvinate::NewsServiceConfig::fromPlainText (getBaseAddress (), path, credentials, connectionTimeoutMs);
}

// Binding a listener to port 0 reveals a free port, and closing the listener leaves nothing
// listening there, so connections to it are refused. If even this probe fails, the fixed port 9 is
// returned.
int LocalNewsService::closedPort ()
{
    juce::StreamingSocket probe;
    if (!probe.createListener (0, "127.0.0.1"))
        return 9;
    const int freePort = probe.getBoundPort ();
    probe.close ();
    return freePort;
}

void LocalNewsService::run ()
{
    while (!threadShouldExit ())
    {
        // The 50 ms wait keeps the loop responsive to stopThread instead of blocking inside
        // accept.
        if (listener.waitUntilReady (true, 50) != 1)
            continue;
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection ());
        if (client != nullptr)
            serve (*client);
    }
}

void LocalNewsService::serve (juce::StreamingSocket& client)
{
    Request request;
    // A request that is interrupted, closed or too slow is neither logged nor answered.
    if (!readRequest (client, request))
        return;

    {
        const juce::ScopedLock sl (lock);
        // The request is logged before any checks, so rejected and hanging requests also appear in
        // getRequests.
        requests.push_back (request);
    }

    const auto answer = answerFor (request);
    if (answer.hang)
    {
        hangUntilClosed (client);
        return;
    }
    // wait () returns early when the thread is told to stop, and the check below then skips the
    // reply.
    if (answer.delayMs > 0)
        wait (answer.delayMs);
    if (threadShouldExit ())
        return;

    // Content-Length counts the bytes of the UTF-8 body, so the length is taken after conversion.
    const auto body = answer.body.toStdString ();
    const auto head = "HTTP/1.1 " + juce::String (answer.status) + " " + reasonFor (answer.status) +
                      "\r\nContent-Type: application/json\r\nContent-Length: " + juce::String ((int) body.size ()) +
                      "\r\nConnection: close\r\n\r\n";
    const auto response = head.toStdString () + body;
    client.write (response.data (), (int) response.size ());
}

bool LocalNewsService::readRequest (juce::StreamingSocket& client, Request& request)
{
    juce::String received;
    // The whole header block must arrive within 3 s, and the deadline is checked between the 20 ms
    // polls.
    const auto deadline = juce::Time::getMillisecondCounter () + 3000;

    while (!received.contains ("\r\n\r\n"))
    {
        if (threadShouldExit () || juce::Time::getMillisecondCounter () > deadline)
            return false;
        if (client.waitUntilReady (true, 20) != 1)
            continue;
        char buffer[2048];
        const int n = client.read (buffer, (int) sizeof (buffer), false);
        // 0 means the peer closed the connection and a negative value means an error.
        if (n <= 0)
            return false;
        received += juce::String::fromUTF8 (buffer, n);
    }

    auto lines = juce::StringArray::fromLines (received.upToFirstOccurrenceOf ("\r\n\r\n", false, false));
    // e.g. the request line "GET /api/news HTTP/1.1" gives method "GET" and path "/api/news". Any
    // body after the blank line is never read.
    const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", "");
    request.method = requestLine[0];
    request.path = requestLine[1];
    // Names are trimmed and lower-cased so lookups ignore the client's casing. If a header
    // repeats, its last value wins.
    for (int i = 1; i < lines.size (); ++i)
        request.headers[lines[i].upToFirstOccurrenceOf (":", false, false).trim ().toLowerCase ()] =
            lines[i].fromFirstOccurrenceOf (":", false, false).trim ();
    return true;
}

LocalNewsService::Answer LocalNewsService::answerFor (const Request& request) const
{
    // The checks run in a fixed order, so a request that fails several of them gets the first
    // code: 405, then 415, then 401, then 404.
    if (request.method != "GET")
        return jsonError (405, "method");

    const auto header = [&request] (const char* name)
    {
        const auto found = request.headers.find (name);
        return found != request.headers.end () ? found->second : juce::String ();
    };
    if (header ("content-type") != "application/json")
        return jsonError (415, "content type");
    // The expected value is "Basic " followed by the base64 of "user:password". A missing header
    // also yields 401.
    if (header ("authorization") != "Basic " + juce::Base64::toBase64 (juce::String (user) + ":" + password))
        return jsonError (401, "credentials");

    // The lock covers both the lookup and the copy because setAnswer may write from the test
    // thread.
    const juce::ScopedLock sl (lock);
    const auto found = answers.find (request.path);
    if (found == answers.end ())
        return jsonError (404, "no such path");
    return found->second;
}

// Reads and discards input until the peer closes, an error occurs or the thread is stopped, so the
// client holds an open connection that never gets a reply.
void LocalNewsService::hangUntilClosed (juce::StreamingSocket& client)
{
    while (!threadShouldExit ())
    {
        const int ready = client.waitUntilReady (true, 20);
        if (ready < 0)
            return;
        if (ready == 1)
        {
            char buffer[256];
            if (client.read (buffer, (int) sizeof (buffer), false) <= 0)
                return;
        }
    }
}
