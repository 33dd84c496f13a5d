/*
 * Provides the desktop services in use. get() returns a function-local native instance unless a
 * ScopedOverride has installed a replacement. The native class forwards each request to JUCE's
 * native message boxes, file choosers, URL launcher and file reveal. Overrides nest: each
 * constructor remembers the pointer in use and its destructor restores it, so overrides must end
 * in reverse order of creation.
 */
#include "editor/DesktopServices.h"

namespace korvinate
{
namespace
{
// Null means no override is active; only a raw pointer is kept, so the replacement must live as
// long as its ScopedOverride.
DesktopServices* overrideInstance = nullptr;
} // namespace

DesktopServices& DesktopServices::get ()
{
    static NativeDesktopServices native;
    return overrideInstance != nullptr ? *overrideInstance : native;
}

DesktopServices::ScopedOverride::ScopedOverride (DesktopServices& replacement) : previous (overrideInstance)
{
    overrideInstance = &replacement;
}

DesktopServices::ScopedOverride::~ScopedOverride ()
{
    overrideInstance = previous;
}

void NativeDesktopServices::showMessage (const juce::String& title, const juce::String& message,
                                         juce::Component* associatedComponent)
{
    juce::NativeMessageBox::showMessageBox (juce::MessageBoxIconType::NoIcon, title, message, associatedComponent);
}

bool NativeDesktopServices::confirm (const juce::String& title, const juce::String& message,
                                     juce::Component* associatedComponent)
{
    return juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message,
                                                    associatedComponent, nullptr);
}

std::optional<juce::File> NativeDesktopServices::chooseFileToSave (const juce::String& title, const juce::File& start,
                                                                   const juce::String& filePatterns)
{
    // The final true asks JUCE for the platform's native dialog.
    juce::FileChooser chooser (title, start, filePatterns, true);

    // saveMode | canSelectFiles | warnAboutOverwriting
    if (!chooser.browseForFileToSave (true))
        return std::nullopt;

    // A cancelled dialog already returned nullopt above, so this is the file the user picked.
    return chooser.getResult ();
}

std::optional<juce::File> NativeDesktopServices::chooseFolder (const juce::String& title, const juce::File& start)
{
    juce::FileChooser chooser (title, start, {}, true);

    // Same pattern as the save dialog: cancel gives nullopt.
    if (!chooser.browseForDirectory ())
        return std::nullopt;

    return chooser.getResult ();
}

void NativeDesktopServices::openInBrowser (const juce::URL& url)
{
    url.launchInDefaultBrowser ();
}

void NativeDesktopServices::revealInFileBrowser (const juce::File& file)
{
    file.revealToUser ();
}
} // namespace korvinate
