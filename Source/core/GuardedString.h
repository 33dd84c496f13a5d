#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace korvinate
{
// A string field that one thread may replace while another reads it: the
// processor's current preset name is set by preset loads on the message thread
// and by state restores on the host's threads, and read by the editor and by
// state saves. A juce::String is not safe for that (a reader can copy the text
// pointer just as the writer releases it), so every access copies under a
// spin lock held only for the copy. Never used on the audio thread.
class GuardedString
{
public:
    GuardedString () = default;
    explicit GuardedString (const juce::String& initialText) : text (initialText) {}

    GuardedString& operator= (const juce::String& newText)
    {
        juce::String previous (newText);
        {
            const juce::SpinLock::ScopedLockType lock (guard);
            text.swapWith (previous);
        }
        return *this; // the previous text is released here, outside the lock
    }

    // `name = {}` empties it, as it does a juce::String.
    GuardedString& operator= (std::nullptr_t) { return *this = juce::String (); }

    juce::String get () const
    {
        const juce::SpinLock::ScopedLockType lock (guard);
        return text;
    }

    operator juce::String () const { return get (); }

    bool isEmpty () const { return get ().isEmpty (); }
    juce::String quoted () const { return get ().quoted (); }

    friend bool operator== (const GuardedString& a, const GuardedString& b) { return a.get () == b.get (); }
    friend bool operator== (const GuardedString& a, const juce::String& b) { return a.get () == b; }
    friend bool operator!= (const GuardedString& a, const GuardedString& b) { return !(a == b); }
    friend bool operator!= (const GuardedString& a, const juce::String& b) { return !(a == b); }
    friend std::ostream& operator<< (std::ostream& stream, const GuardedString& s) { return stream << s.get (); }

private:
    mutable juce::SpinLock guard;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE (GuardedString)
};
} // namespace korvinate
