#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korvinate
{
// The about panel: logo, product name, version and build, a short text and a
// footer notice, with an "x" button that hides the overlay around it.
class QV_AboutGUI : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int panelWidth = 285, panelHeight = 340;

    QV_AboutGUI ();
    ~QV_AboutGUI () override;

    void paint (juce::Graphics&) override;
    void resized () override;
    void buttonClicked (juce::Button*) override;

    juce::TextEditor& getContentBox () noexcept { return contentBox; }
    juce::Label& getNameLabel () noexcept { return nameLabel; }
    juce::Label& getVersionLabel () noexcept { return versionLabel; }
    juce::Label& getFooterLabel () noexcept { return footerLabel; }
    juce::TextButton& getCloseButton () noexcept { return closeButton; }

private:
    // Declared before the children that use it, so it outlives them.
    std::unique_ptr<juce::LookAndFeel> childLookAndFeel;
    juce::TextEditor contentBox;
    juce::Label nameLabel;
    juce::Label versionLabel;
    juce::Label footerLabel;
    juce::TextButton closeButton{ "x" };
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_AboutGUI)
};
} // namespace korvinate
