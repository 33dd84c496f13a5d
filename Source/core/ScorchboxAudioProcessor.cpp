#include "core/ScorchboxAudioProcessor.h"

#include "editor/ScorchboxAudioProcessorEditor.h"

#include "storage/FactoryPresets.h"
#include "storage/StateEnvelope.h"

#include <cmath>
#include <limits>

namespace
{
struct ParameterDefinition
{
    const char* id;
    const char* name;
    float start, end;
    const char* label;
    float defaultValue;
};

// The host-visible parameter list, in its fixed order (see ParamIndex).
constexpr ParameterDefinition parameterDefinitions[ParamIndex::count] = {
    { "POWER", "Power", 0.0f, 1.0f, "", 1.0f },           { "GAIN", "Gain", 0.0f, 100.0f, "%", 50.0f },
    { "BASS", "Bass", 0.0f, 100.0f, "%", 50.0f },         { "MID", "Mid", 0.0f, 100.0f, "%", 50.0f },
    { "TREB", "Treble", 0.0f, 100.0f, "%", 50.0f },       { "VOL", "Volume", 0.0f, 100.0f, "%", 50.0f },
    { "IGAIN", "Input Gain", -24.0f, 24.0f, "dB", 0.0f }, { "OGAIN", "Output Gain", -24.0f, 24.0f, "dB", 0.0f },
    { "MIX", "Mix", 0.0f, 100.0f, "%", 100.0f },          { "HQ", "HQ", 0.0f, 1.0f, "", 0.0f },
    { "GATE", "Noise Gate", 0.0f, 100.0f, "%", 0.0f },    { "MODS", "Circuit Type", 0.0f, 23.0f, "", 0.0f },
};

juce::AudioChannelSet mainSet (const juce::Array<juce::AudioChannelSet>& buses)
{
    return buses.isEmpty () ? juce::AudioChannelSet::disabled () : buses.getReference (0);
}
} // namespace

ScorchboxAudioProcessor::ScorchboxAudioProcessor () :
    juce::AudioProcessor (BusesProperties ()
                              .withInput ("Input", juce::AudioChannelSet::stereo (), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo (), true))
{
    createParameters ();

    for (auto* parameter : parameterPointers)
    {
        parameter->setValue (parameter->getDefaultValue ());
        parameter->sendValueChangedMessageToListeners (parameter->getValue ());
    }

    loadSettings ();
    // Before the start-up preset is looked for, so a first start already finds "00 - INIT".
    using korvinate::PluginSettings;
    korvinate::offerFactoryPresets (
        korvinate::findFactoryPresetsFolder (), PluginSettings::fileAt (settings.presetsPath),
        PluginSettings::fileAt (settings.settingsPath + korvinate::factoryPresetsRecordName));
    findInitialPreset ();

    // The news cache sits in the settings folder read just above.
    newsStore.start (settings.settingsPath + korvinate::newsCacheFileName, korvinate::newsProductCode,
                     settings.newsfeedDisabled);
}

ScorchboxAudioProcessor::~ScorchboxAudioProcessor ()
{
    // The news goes first: its timer must not fire and its thread must not run
    // while the rest of the instance is taken apart.
    newsStore.stop ();
}

void ScorchboxAudioProcessor::createParameters ()
{
    for (int i = 0; i < ParamIndex::count; ++i)
    {
        const auto& definition = parameterDefinitions[i];
        auto parameter = std::make_unique<QV_NewFloatParameter> (
            *this, definition.id, definition.name, juce::NormalisableRange<float> (definition.start, definition.end),
            definition.label, definition.defaultValue);
        parameterPointers[(size_t) i] = parameter.get ();
        addParameter (parameter.release ());
    }
}

const juce::String ScorchboxAudioProcessor::getName () const
{
    return "Scorch Box";
}

void ScorchboxAudioProcessor::setEveryParameter (const std::array<float, ParamIndex::count>& normalisedValues)
{
    // Only real changes are announced. The VST3 wrapper hands notifications
    // from a host's audio-setup thread to the host later, from the message
    // thread: an echo of an unchanged default sent by the first prepare would
    // reach a host that restores a project after preparing (Ardour does) only
    // after the restore, and the host would write the defaults back over the
    // restored sound.
    for (size_t i = 0; i < parameterPointers.size (); ++i)
    {
        const bool changes = parameterPointers[i]->getValue () != normalisedValues[i];
        parameterPointers[i]->setValue (normalisedValues[i]);
        if (changes)
            parameterPointers[i]->sendValueChangedMessageToListeners (normalisedValues[i]);
    }
}

void ScorchboxAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host may prepare while its audio thread is still inside a block
    // (Ardour reactivates from another thread on a latency change): the
    // storage below must not change under that block.
    const ProcessingHandshake::ScopedRebuild rebuild (handshake);

    // Steps 1 and 2 (dry buffer, oversampler), plus everything the audio thread
    // may need later: delay-line storage and clipper tables for the host rate
    // and twice the host rate.
    chain.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    preparedBlockSize = juce::jmax (0, maximumExpectedSamplesPerBlock);

    std::array<float, ParamIndex::count> values{};

    if (firstPreparePending)
    {
        chain.prepareModels (chain.getProcessingRate ());
        updateControls ();
        reset ();
        bypassDelay.clear ();

        // A state the host restored before this first prepare survives it;
        // otherwise every parameter starts from its default.
        for (size_t i = 0; i < values.size (); ++i)
            values[i] = stateLoadedBeforeFirstPrepare ? parameterPointers[i]->getValue ()
                                                      : parameterPointers[i]->getDefaultValue ();
        setEveryParameter (values);
        firstPreparePending = false;
    }
    else if (sampleRate != lastPreparedSampleRate)
    {
        for (size_t i = 0; i < values.size (); ++i)
            values[i] = parameterPointers[i]->getValue ();

        chain.prepareModels (chain.getProcessingRate ());
        updateControls ();
        reset ();
        bypassDelay.clear ();

        setEveryParameter (values);
    }

    lastPreparedSampleRate = sampleRate;
}

void ScorchboxAudioProcessor::updateControls ()
{
    // The values are read as one snapshot: while a state or preset is being
    // applied, or when one started during the reading, the chain keeps its
    // previous controls and the next block takes the whole update.
    unsigned generation = 0;
    if (!handshake.beginSnapshot (generation))
        return;

    ChainControls controls;
    // Consumed first, so that a write arriving during this update raises the
    // flag again for the next block instead of being lost.
    controls.changed = parametersChanged.exchange (false, std::memory_order_acq_rel);
    const auto value = [this] (int index) { return parameterPointers[(size_t) index]->getValue (); };
    controls.hq = value (ParamIndex::hq);

    if (controls.changed)
    {
        controls.power = value (ParamIndex::power);
        controls.gain = value (ParamIndex::gain);
        controls.bass = value (ParamIndex::bass);
        controls.mid = value (ParamIndex::mid);
        controls.treble = value (ParamIndex::treble);
        controls.volume = value (ParamIndex::volume);
        controls.mix = value (ParamIndex::mix);
        controls.gate = value (ParamIndex::gate);

        const auto inRange = [this, &value] (int index)
        { return parameterPointers[(size_t) index]->convertToRangeUnits (value (index)); };
        controls.inputGainDb = inRange (ParamIndex::inputGain);
        controls.outputGainDb = inRange (ParamIndex::outputGain);
        controls.circuitValue = inRange (ParamIndex::mods);
    }

    if (!handshake.snapshotHeld (generation))
    {
        if (controls.changed)
            markParametersChanged ();
        return;
    }

    chain.updateControls (controls);
}

void ScorchboxAudioProcessor::releaseResources () {}

namespace
{
// The loudest input the circuit is fed: far above any real signal (+60 dBFS),
// low enough that no gain stage can overflow single precision.
constexpr float inputLimit = 1000.0f;

// Replaces what a host must never send (NaN, infinity, absurd levels) by
// something the circuit can digest: non-numbers become silence.
void sanitiseInput (float* samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float x = samples[i];
        samples[i] = x == x ? std::min (std::max (x, -inputLimit), inputLimit) : 0.0f;
    }
}

bool allFinite (const float* samples, int n) noexcept
{
    // Branch-free, so that the common case stays a cheap vector loop.
    bool finite = true;
    for (int i = 0; i < n; ++i)
        finite &= std::abs (samples[i]) <= std::numeric_limits<float>::max ();
    return finite;
}
} // namespace

void ScorchboxAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int ins = getTotalNumInputChannels ();
    const int outs = getTotalNumOutputChannels ();
    const int total = buffer.getNumSamples ();
    const int numBufferChannels = buffer.getNumChannels ();

    // 1. Clear the outputs that have no input.
    for (int channel = juce::jmin (ins, 2); channel < juce::jmin (outs, numBufferChannels); ++channel)
        buffer.clear (channel, 0, total);

    if (total <= 0 || numBufferChannels <= 0)
        return;

    // While the host prepares, resets or releases the plug-in from another
    // thread, the signal path is being rebuilt: this block stays silent.
    if (!handshake.enterBlock ())
    {
        buffer.clear ();
        return;
    }

    processHeldBlock (buffer);
    const int latency = chain.getLatencyToReport ();
    handshake.leaveBlock ();

    // The latency is reported once the block is done with the signal path: a
    // host may answer at once by preparing the plug-in again.
    if (latency != getLatencySamples ())
        setLatencySamples (latency);
}

void ScorchboxAudioProcessor::processHeldBlock (juce::AudioBuffer<float>& buffer)
{
    const int ins = getTotalNumInputChannels ();
    const int outs = getTotalNumOutputChannels ();
    const int total = buffer.getNumSamples ();
    const int numBufferChannels = buffer.getNumChannels ();

    if (preparedBlockSize <= 0)
        return; // never prepared: nothing is designed yet, leave the audio alone

    const bool stereo = (ins == 2 && outs == 2);
    constexpr int maxPointers = 32;
    const int numChannels = juce::jmin (numBufferChannels, maxPointers);
    float* const* data = buffer.getArrayOfWritePointers ();
    float* chunkPointers[maxPointers] = {};

    for (int c = 0; c < juce::jmin (numChannels, juce::jmax (ins, 1)); ++c)
        sanitiseInput (data[c], total);

    // A host block longer than the prepared maximum is processed in chunks of
    // the prepared size: every buffer was sized for that.
    for (int start = 0; start < total; start += preparedBlockSize)
    {
        const int n = juce::jmin (preparedBlockSize, total - start);
        for (int c = 0; c < numChannels; ++c)
            chunkPointers[c] = data[c] + start;

        // 2. The block update.
        updateControls ();

        for (int c = 0; c < juce::jmin (numChannels, BypassDelay::numChannels); ++c)
            bypassDelay.write (c, chunkPointers[c], n);

        // 3. dry copy, 4. circuit, 5. output mix, 6. gate.
        chain.process (chunkPointers, numChannels, n, stereo);
    }

    // Nothing the circuit can produce from a sanitised input is infinite or
    // NaN; should it ever happen, the block is dropped and the filters start
    // afresh instead of ringing on with the bad value.
    bool finite = true;
    for (int c = 0; c < numChannels; ++c)
        finite &= allFinite (data[c], total);
    if (!finite)
    {
        buffer.clear ();
        chain.prepareModels (chain.getProcessingRate ());
    }
}

void ScorchboxAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int ins = getTotalNumInputChannels ();
    const int outs = getTotalNumOutputChannels ();
    const int n = buffer.getNumSamples ();

    if (!buffer.hasBeenCleared ())
        for (int channel = ins; channel < juce::jmin (outs, buffer.getNumChannels ()); ++channel)
            buffer.clear (channel, 0, n);

    if (!handshake.enterBlock ())
    {
        buffer.clear ();
        return;
    }

    // Bypass keeps time: the input is delayed by the latency currently
    // reported (0 outside HQ, where the input passes unchanged). What a host
    // must never send does not pass either.
    const int latency = getLatencySamples ();
    const int count =
        juce::jmin (juce::jmin (ins, outs), juce::jmin (buffer.getNumChannels (), BypassDelay::numChannels));
    for (int c = 0; c < count; ++c)
    {
        sanitiseInput (buffer.getWritePointer (c), n);
        if (latency == 0)
            bypassDelay.write (c, buffer.getReadPointer (c), n);
        else
            bypassDelay.process (c, buffer.getWritePointer (c), n, latency);
    }
    handshake.leaveBlock ();
}

double ScorchboxAudioProcessor::getTailLengthSeconds () const
{
    return 0.0;
}

bool ScorchboxAudioProcessor::acceptsMidi () const
{
    return false;
}

bool ScorchboxAudioProcessor::producesMidi () const
{
    return false;
}

bool ScorchboxAudioProcessor::isMidiEffect () const
{
    return false;
}

void ScorchboxAudioProcessor::reset ()
{
    const ProcessingHandshake::ScopedRebuild rebuild (handshake);
    chain.reset ();
}

juce::AudioProcessorEditor* ScorchboxAudioProcessor::createEditor ()
{
    return new ScorchboxAudioProcessorEditor (*this);
}

bool ScorchboxAudioProcessor::hasEditor () const
{
    return true;
}

int ScorchboxAudioProcessor::getNumPrograms ()
{
    return 1;
}

int ScorchboxAudioProcessor::getCurrentProgram ()
{
    return 0;
}

void ScorchboxAudioProcessor::setCurrentProgram (int) {}

const juce::String ScorchboxAudioProcessor::getProgramName (int index)
{
    // VST3 validators reject a single program without a name.
    return index == 0 ? "Default" : juce::String ();
}

void ScorchboxAudioProcessor::changeProgramName (int, const juce::String&) {}

void ScorchboxAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement element ("Scorchbox_Preset");
    writePresetXml (element, false);
    korvinate::writeStateBlock (element, destData);
}

void ScorchboxAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Opens the window in which readPresetXml applies the editor size and HQ.
    lastStateRestoreTime = juce::Time::getMillisecondCounter ();

    if (const auto element = korvinate::readStateBlock (data, sizeInBytes))
        readPresetXml (*element);
}

bool ScorchboxAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = mainSet (layouts.outputBuses);
    const auto in = mainSet (layouts.inputBuses);

    if (out != juce::AudioChannelSet::mono () && out != juce::AudioChannelSet::stereo ())
        return false;

    return in == out;
}

bool ScorchboxAudioProcessor::canApplyBusesLayout (const BusesLayout& layouts) const
{
    return isBusesLayoutSupported (layouts);
}

juce::String ScorchboxAudioProcessor::getCurrentCircuitName () const
{
    // Four fixed strings, created once; copying one only shares its text.
    static const juce::String names[CircuitModel::numCircuits] = { CircuitModel::getCircuitName (0),
                                                                   CircuitModel::getCircuitName (1),
                                                                   CircuitModel::getCircuitName (2),
                                                                   CircuitModel::getCircuitName (3) };
    return names[juce::jlimit (0, CircuitModel::numCircuits - 1, chain.getCurrentCircuitNameIndex ())];
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter ()
{
    return new ScorchboxAudioProcessor ();
}
