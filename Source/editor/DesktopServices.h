#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace korvinate
{
// Everything the editor asks of the desktop outside its own window: native
// message boxes and file dialogs, the web browser and the file browser. The
// editor, the preset menu, the settings window and the news bell go through
// the current instance, which tests replace with one that answers the dialogs
// itself and opens nothing.
class DesktopServices
{
public:
    virtual ~DesktopServices () = default;

    // A modal box with a single OK button.
    virtual void showMessage (const juce::String& title, const juce::String& message,
                              juce::Component* associatedComponent) = 0;
    // A modal OK/Cancel box; true for OK.
    virtual bool confirm (const juce::String& title, const juce::String& message,
                          juce::Component* associatedComponent) = 0;
    // A modal native save dialog for files, warning before an overwrite.
    virtual std::optional<juce::File> chooseFileToSave (const juce::String& title, const juce::File& start,
                                                        const juce::String& filePatterns) = 0;
    // A modal native dialog that picks a folder.
    virtual std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File& start) = 0;
    virtual void openInBrowser (const juce::URL& url) = 0;
    // Shows a file or folder in the system's file browser.
    virtual void revealInFileBrowser (const juce::File& file) = 0;

    // The instance in use: the native one unless a ScopedOverride replaces it.
    static DesktopServices& get ();

    // Replaces the instance in use for its own lifetime (message thread only).
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (DesktopServices& replacement);
        ~ScopedOverride ();

    private:
        DesktopServices* previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedOverride)
    };
};

// The real dialogs and browsers, through JUCE.
class NativeDesktopServices : public DesktopServices
{
public:
    void showMessage (const juce::String& title, const juce::String& message,
                      juce::Component* associatedComponent) override;
    bool confirm (const juce::String& title, const juce::String& message,
                  juce::Component* associatedComponent) override;
    std::optional<juce::File> chooseFileToSave (const juce::String& title, const juce::File& start,
                                                const juce::String& filePatterns) override;
    std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File& start) override;
    void openInBrowser (const juce::URL& url) override;
    void revealInFileBrowser (const juce::File& file) override;
};
} // namespace korvinate
