#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvinate
{
// One folder row of the settings panel: caption, read-only path field and a
// "..." button that picks another folder. Nothing is saved from here.
class pathSetting : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int rowWidth = 400, rowHeight = 30;

    pathSetting (const juce::String& caption, const juce::String& initialPath);
    ~pathSetting () override;

    void paint (juce::Graphics&) override;
    void resized () override;
    void buttonClicked (juce::Button*) override;

    // The chosen folder, ending with "/".
    const juce::String& getPath () const noexcept { return path; }
    void setPath (const juce::String& newPath);

    juce::Label& getCaptionLabel () noexcept { return captionLabel; }
    juce::TextEditor& getPathField () noexcept { return pathField; }
    juce::TextButton& getChooseButton () noexcept { return chooseButton; }

private:
    juce::Label captionLabel;
    juce::TextEditor pathField;
    juce::TextButton chooseButton{ "..." };
    juce::String path;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (pathSetting)
};
} // namespace korvinate
