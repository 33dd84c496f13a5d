#pragma once

#include <juce_core/juce_core.h>

// The factory preset library that a system-wide installation ships
// (/usr/share/scorch-box/presets in the Debian package), offered to each user's
// presets folder when an instance starts.
namespace korvinate
{
// Where the factory presets are read from: $SCORCHBOX_FACTORY_PRESETS_DIR when
// set; none while $SCORCHBOX_DOCUMENTS_DIR redirects the documents folder (a
// scratch run sees only the factory folder it names); else the installed folder.
juce::File findFactoryPresetsFolder ();

// Copies every factory ".kvp" below factoryFolder (keeping its subfolder) into
// presetsFolder unless that file exists there or the record file lists it as
// offered before. A user's file is never replaced, and a factory preset the user
// deleted does not come back; presets new in an update still arrive. The record
// (XML) lists every preset offered so far. Returns the number of files copied.
int offerFactoryPresets (const juce::File& factoryFolder, const juce::File& presetsFolder, const juce::File& record);

constexpr const char* factoryPresetsRecordName = "Scorch Box factory presets.xml";
} // namespace korvinate
