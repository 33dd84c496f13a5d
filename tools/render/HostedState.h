#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// State chunks between scorchbox-render's files and a VST3 plug-in hosted by JUCE.
//
// The plug-in's own chunk (what its getStateInformation writes and a host keeps
// in its project) is a Scorchbox_Preset element in JUCE's binary XML envelope:
// "VC2!", the text's length, the text on one line, a zero byte.
//
// JUCE's VST3 hosting does not hand that chunk over as it is. Its
// getStateInformation returns, in the same envelope,
//   <VST3PluginState><IComponent>base64</IComponent><IEditController>base64</IEditController></VST3PluginState>
// where the component data is what the plug-in's VST3 component stores: for a
// JUCE plug-in its chunk followed by JUCE's private data (a zero 64-bit word, a
// value tree, the tree's 64-bit size and the text "JUCEPrivateData").
namespace korvinate::hostedstate
{
// The plug-in's chunk inside a VST3 host state; nothing when the block is not one.
std::optional<juce::MemoryBlock> chunkFromVst3State (const juce::MemoryBlock& hostState);

// A VST3 host state that gives the plug-in `chunk` as its component state. A
// block that already is a VST3 host state is returned as it is.
juce::MemoryBlock vst3StateForChunk (const juce::MemoryBlock& chunk);

// Why `block` (a state file's contents) is not a state the plug-in can take,
// or an empty string when it is: either the plug-in's own chunk or a VST3 host
// state holding one, each with a complete envelope and a Scorchbox_Preset
// element. The plug-in itself ignores what it cannot read without a word.
juce::String problemWithState (const juce::MemoryBlock& block);

// The Scorchbox_Preset element of a plug-in chunk, or nullptr.
std::unique_ptr<juce::XmlElement> presetElementOf (const juce::MemoryBlock& chunk);

// The chunk that makes the plug-in load `preset` as its preset menu would: a
// restore applies the editor size and HQ from a chunk, so they are taken from
// the plug-in's current element (or left out when there is none) instead of
// from the preset file.
juce::MemoryBlock chunkForPreset (const juce::XmlElement& preset, const juce::XmlElement* current);
} // namespace korvinate::hostedstate
