/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP. While armed, it unlinks the stored path,
 * then re-raises the signal with its default action so the process ends as it would have. The
 * destructor disarms and restores the default handlers.
 */
#include "InterruptCleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace korvinate
{
namespace
{
// Only what a signal handler may touch: a fixed buffer and a lock-free flag.
char pathToRemove[4096];
std::atomic<bool> armed{ false };
const int handledSignals[] = { SIGINT, SIGTERM, SIGHUP };

extern "C" void removeAndReraise (int signalNumber)
{
    // exchange lets only the first signal unlink and report, even when several arrive.
    if (armed.exchange (false))
    {
        ::unlink (pathToRemove);
        const char message[] = "\nscorchbox-render: interrupted; the unfinished output was removed\n";
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, message, sizeof (message) - 1);
    }

    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}
} // namespace

InterruptCleanup::InterruptCleanup (const juce::File& fileToRemove)
{
    const auto path = fileToRemove.getFullPathName ().toStdString ();

    // A path that does not fit with its terminating zero leaves the object unarmed, with no
    // handler installed.
    if (path.size () >= sizeof (pathToRemove))
        return;

    std::memcpy (pathToRemove, path.c_str (), path.size () + 1);
    armed = true;

    for (const int signalNumber : handledSignals)
        std::signal (signalNumber, removeAndReraise);
}

InterruptCleanup::~InterruptCleanup ()
{
    armed = false;

    for (const int signalNumber : handledSignals)
        std::signal (signalNumber, SIG_DFL);
}
} // namespace korvinate
