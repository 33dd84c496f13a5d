// Writes PNG snapshots of the editor at the "Small", design and "Big" sizes,
// and one with the about panel open, into the build tree (or the folder given
// on the command line). Runs in a scratch home folder.

#include "core/ScorchboxAudioProcessor.h"
#include "editor/ScorchboxAudioProcessorEditor.h"
#include "storage/PluginSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace
{
bool writeSnapshot (juce::Component& component, const juce::File& file)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds (), true, 1.0f);
    file.deleteFile ();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk () && png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    auto scratchHome = juce::File::createTempFile ("scorchbox-snapshots");
    scratchHome.createDirectory ();
    setenv ("HOME", scratchHome.getFullPathName ().toRawUTF8 (), 1);
    setenv ("SCORCHBOX_DOCUMENTS_DIR", scratchHome.getChildFile ("CommonDocuments").getFullPathName ().toRawUTF8 (), 1);

    const juce::File folder (argc > 1 ? juce::String (argv[1]) : juce::String (SCORCHBOX_EDITOR_SNAPSHOT_DIR));
    folder.createDirectory ();
    int failures = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        // Too large for the stack.
        auto processorOwner = std::make_unique<ScorchboxAudioProcessor> ();
        auto& processor = *processorOwner;
        const auto presets = korvinate::PluginSettings::fileAt (processor.settings.presetsPath);
        presets.getChildFile ("Factory").createDirectory ();
        processor.savePresetFile (presets.getChildFile ("Factory/00 - INIT.kvp"));
        processor.savePresetFile (presets.getChildFile ("Factory/Crunch.kvp"));
        processor.savePresetFile (presets.getChildFile ("Lead.kvp"));
        processor.currentPresetName = {};
        ScorchboxAudioProcessorEditor editor (processor);
        editor.timerCallback ();

        for (const auto& size :
             { juce::Point<int> (466, 400), juce::Point<int> (700, 600), juce::Point<int> (1050, 900) })
        {
            editor.setSize (size.x, size.y);
            const auto file =
                folder.getChildFile ("editor-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png");
            failures += writeSnapshot (editor, file) ? 0 : 1;
            std::cout << file.getFullPathName () << "\n";
        }

        editor.setSize (700, 600);

        // The main menu and the preset popup open inside the editor, which
        // needs the editor on a (virtual) display: run under xvfb-run for them.
        if (std::getenv ("DISPLAY") != nullptr)
        {
            editor.addToDesktop (0);
            editor.setVisible (true);
        }

        const std::pair<juce::ComboBox*, const char*> menus[] = {
            { &editor.getLogoMenu (), "editor-main-menu.png" }, { &editor.getPresetMenu (), "editor-preset-menu.png" }
        };

        for (const auto& [menu, name] : menus)
        {
            if (!editor.isOnDesktop ())
                break;

            // Snapshot at once: without a focused window the menu closes itself soon.
            menu->showPopup ();
            const auto file = folder.getChildFile (name);
            failures += writeSnapshot (editor, file) ? 0 : 1;
            std::cout << file.getFullPathName () << "\n";
            juce::PopupMenu::dismissAllActiveMenus ();
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
        }

        // The settings window: with its title bar when it can open on a display.
        auto& settingsWindow = editor.getSettingsWindow ();
        juce::Component* settingsView = &settingsWindow.getPanel ();
        if (editor.isOnDesktop ())
        {
            settingsWindow.show ();
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
            settingsView = &settingsWindow.getDocumentWindow ();
        }
        const auto settingsFile = folder.getChildFile ("editor-settings.png");
        failures += writeSnapshot (*settingsView, settingsFile) ? 0 : 1;
        std::cout << settingsFile.getFullPathName () << "\n";
        settingsWindow.hide ();

        if (editor.isOnDesktop ())
            editor.removeFromDesktop ();

        editor.getAboutPanel ().setVisible (true);
        const auto about = folder.getChildFile ("editor-about.png");
        failures += writeSnapshot (editor, about) ? 0 : 1;
        std::cout << about.getFullPathName () << "\n";
    }

    scratchHome.deleteRecursively ();
    return failures == 0 ? 0 : 1;
}
