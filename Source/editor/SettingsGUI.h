#pragma once

#include "editor/pathSetting.h"
#include "storage/PluginSettings.h"

#include <array>
#include <functional>
#include <memory>

namespace korvinate
{
// The panel of the settings window: the four folders and the two options of
// the settings file, saved on "Save" and applied at the next start.
class SettingsGUI : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int panelWidth = 400, panelHeight = 300;

    explicit SettingsGUI (PluginSettings& settingsToEdit);
    ~SettingsGUI () override;

    void paint (juce::Graphics&) override;
    void resized () override;
    void buttonClicked (juce::Button*) override;

    // Hides the window that shows the panel; called by "Save" and "Cancel".
    std::function<void ()> onHide;

    pathSetting& getRow (int index) noexcept { return *rows[(size_t) index]; }
    juce::ToggleButton& getNewsfeedToggle () noexcept { return disableNewsfeedToggle; }
    juce::ToggleButton& getLegacyToggle () noexcept { return legacyParametersToggle; }
    juce::TextButton& getSaveButton () noexcept { return saveButton; }
    juce::TextButton& getCancelButton () noexcept { return cancelButton; }

private:
    void save ();
    void hide ();

    PluginSettings& settings;
    juce::Label headingLabel;
    juce::Label noteLabel;
    std::array<std::unique_ptr<pathSetting>, 4> rows;
    juce::TextButton saveButton{ "Save" };
    juce::TextButton cancelButton{ "Cancel" };
    juce::ToggleButton disableNewsfeedToggle{ "Disable Newsfeed" };
    juce::ToggleButton legacyParametersToggle{ "Use Legacy Parameters" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsGUI)
};
} // namespace korvinate
