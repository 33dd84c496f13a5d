/*
 * Wraps a plug-in's VST3 component and audio processor interfaces, forwarding every call, but puts
 * the set-up and activation calls inside a ProcessingHandshake rebuild and each process call
 * inside enterBlock and leaveBlock, so the two never overlap. A process call that arrives during a
 * rebuild writes silence instead of reaching the processor. The maximum block size from a
 * successful setupProcessing is remembered, and a host block longer than that is cut into pieces
 * of at most that size, with channel pointers moved along and the time info shifted. The wrapper
 * counts its own references and releases both wrapped interfaces when the count reaches zero.
 */
#include "core/vst3/GuardedVst3Component.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace
{
// Room for the bus and channel pointer copies of a split block, on the stack.
constexpr int32 maxSplitBuses = 4;
constexpr int32 maxSplitChannels = 16;

bool sameIid (const TUID a, const TUID b)
{
    return FUnknownPrivate::iidEqual (a, b);
}
} // namespace

// The two pointers are stored without addRef; the destructor releases each one once, so the caller
// hands over one reference to each.
GuardedVst3Component::GuardedVst3Component (Vst::IComponent* componentToGuard, Vst::IAudioProcessor* processorToGuard) :
    component (componentToGuard),
    processor (processorToGuard)
{
}

GuardedVst3Component::~GuardedVst3Component ()
{
    processor->release ();
    component->release ();
}

tresult PLUGIN_API GuardedVst3Component::queryInterface (const TUID iid, void** obj)
{
    // The component and processor interfaces are answered by the wrapper so the host's calls pass
    // through the guards; any other interface is asked of the wrapped component directly.
    if (sameIid (iid, FUnknown::iid) || sameIid (iid, IPluginBase::iid) || sameIid (iid, Vst::IComponent::iid))
    {
        addRef ();
        *obj = static_cast<Vst::IComponent*> (this);
        return kResultOk;
    }
    if (sameIid (iid, Vst::IAudioProcessor::iid))
    {
        addRef ();
        *obj = static_cast<Vst::IAudioProcessor*> (this);
        return kResultOk;
    }
    return component->queryInterface (iid, obj);
}

uint32 PLUGIN_API GuardedVst3Component::addRef ()
{
    return ++references;
}

uint32 PLUGIN_API GuardedVst3Component::release ()
{
    // The result of the decrement is kept in a local, so nothing reads the member after delete.
    const auto left = --references;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API GuardedVst3Component::initialize (FUnknown* context)
{
    return component->initialize (context);
}

tresult PLUGIN_API GuardedVst3Component::terminate ()
{
    // Waits for a running block to end; process calls made during teardown output silence.
    const ProcessingHandshake::ScopedRebuild rebuild (handshake);
    return component->terminate ();
}

tresult PLUGIN_API GuardedVst3Component::getControllerClassId (TUID classId)
{
    return component->getControllerClassId (classId);
}

tresult PLUGIN_API GuardedVst3Component::setIoMode (Vst::IoMode mode)
{
    return component->setIoMode (mode);
}

int32 PLUGIN_API GuardedVst3Component::getBusCount (Vst::MediaType type, Vst::BusDirection dir)
{
    return component->getBusCount (type, dir);
}

tresult PLUGIN_API GuardedVst3Component::getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index,
                                                     Vst::BusInfo& bus)
{
    return component->getBusInfo (type, dir, index, bus);
}

tresult PLUGIN_API GuardedVst3Component::getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo)
{
    return component->getRoutingInfo (inInfo, outInfo);
}

tresult PLUGIN_API GuardedVst3Component::activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index,
                                                      TBool state)
{
    const ProcessingHandshake::ScopedRebuild rebuild (handshake);
    return component->activateBus (type, dir, index, state);
}

tresult PLUGIN_API GuardedVst3Component::setActive (TBool state)
{
    const ProcessingHandshake::ScopedRebuild rebuild (handshake);
    return component->setActive (state);
}

// A state restore only writes parameters, which the processor takes over
// whole at the start of a block: no need to hold the audio back for it.
tresult PLUGIN_API GuardedVst3Component::setState (IBStream* state)
{
    return component->setState (state);
}

tresult PLUGIN_API GuardedVst3Component::getState (IBStream* state)
{
    return component->getState (state);
}

tresult PLUGIN_API GuardedVst3Component::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                                             Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    const ProcessingHandshake::ScopedRebuild rebuild (handshake);
    return processor->setBusArrangements (inputs, numIns, outputs, numOuts);
}

tresult PLUGIN_API GuardedVst3Component::getBusArrangement (Vst::BusDirection dir, int32 index,
                                                            Vst::SpeakerArrangement& arr)
{
    return processor->getBusArrangement (dir, index, arr);
}

tresult PLUGIN_API GuardedVst3Component::canProcessSampleSize (int32 symbolicSampleSize)
{
    return processor->canProcessSampleSize (symbolicSampleSize);
}

uint32 PLUGIN_API GuardedVst3Component::getLatencySamples ()
{
    return processor->getLatencySamples ();
}

tresult PLUGIN_API GuardedVst3Component::setupProcessing (Vst::ProcessSetup& setup)
{
    const ProcessingHandshake::ScopedRebuild rebuild (handshake);
    const auto result = processor->setupProcessing (setup);
    // Recorded only when the processor accepts the setup, so process splits blocks to the size the
    // processor was actually prepared for.
    if (result == kResultOk || result == kResultTrue)
        announcedBlockSize.store (setup.maxSamplesPerBlock);
    return result;
}

tresult PLUGIN_API GuardedVst3Component::setProcessing (TBool state)
{
    const ProcessingHandshake::ScopedRebuild rebuild (handshake);
    return processor->setProcessing (state);
}

uint32 PLUGIN_API GuardedVst3Component::getTailSamples ()
{
    return processor->getTailSamples ();
}

tresult PLUGIN_API GuardedVst3Component::process (Vst::ProcessData& data)
{
    if (!handshake.enterBlock ())
    {
        silenceOutputs (data);
        // Reports success so the host keeps running while the rebuild finishes.
        return kResultOk;
    }

    const int32 blockSize = announcedBlockSize.load ();
    // Worked example: announced 512 and a host block of 1300 gives pieces of 512, 512 and 276. A
    // non-positive announced size disables splitting.
    const auto result = (blockSize > 0 && data.numSamples > blockSize) ? processInBlocksOf (data, blockSize)
                                                                       : processor->process (data);
    handshake.leaveBlock ();
    return result;
}

tresult GuardedVst3Component::processInBlocksOf (Vst::ProcessData& data, int32 blockSize)
{
    if (data.numInputs > maxSplitBuses || data.numOutputs > maxSplitBuses)
    {
        silenceOutputs (data);
        return kResultOk;
    }

    const bool doublePrecision = data.symbolicSampleSize == Vst::kSample64;
    // In the SDK's AudioBusBuffers, channelBuffers32 and channelBuffers64 share a union, so one
    // pointer array shifted by this byte size serves both precisions.
    const size_t sampleBytes = doublePrecision ? sizeof (double) : sizeof (float);

    // Copies of the host's buses whose channel pointers move along the block.
    struct BusCopy
    {
        Vst::AudioBusBuffers bus;
        // Local pointer storage, so the host's own channel arrays are never written.
        void* channels[maxSplitChannels];
    };
    BusCopy inputs[maxSplitBuses], outputs[maxSplitBuses];
    // Fails on the first bus with more than maxSplitChannels channels. Otherwise it copies each
    // bus once and points its channel array at the local storage.
    const auto prepare = [] (BusCopy* copies, const Vst::AudioBusBuffers* buses, int32 count)
    {
        for (int32 b = 0; b < count; ++b)
        {
            if (buses[b].numChannels > maxSplitChannels)
                return false;
            copies[b].bus = buses[b];
            copies[b].bus.channelBuffers32 = reinterpret_cast<float**> (copies[b].channels);
        }
        return true;
    };
    // Rebuilds every channel pointer from the host's original array plus the offset. Worked
    // example: a float block at offset 512 moves each pointer by 2048 bytes. Null channels stay
    // null, and a bus with no channel array keeps a null array.
    const auto advance = [sampleBytes] (BusCopy* copies, const Vst::AudioBusBuffers* buses, int32 count, int32 offset)
    {
        for (int32 b = 0; b < count; ++b)
        {
            void* const* source = buses[b].channelBuffers32 != nullptr
                                      ? reinterpret_cast<void* const*> (buses[b].channelBuffers32)
                                      : nullptr;
            for (int32 c = 0; c < buses[b].numChannels; ++c)
                copies[b].channels[c] = source != nullptr && source[c] != nullptr
                                            ? static_cast<char*> (source[c]) + (size_t) offset * sampleBytes
                                            : nullptr;
            if (source == nullptr)
                copies[b].bus.channelBuffers32 = nullptr;
        }
    };
    if (!prepare (inputs, data.inputs, data.numInputs) || !prepare (outputs, data.outputs, data.numOutputs))
    {
        silenceOutputs (data);
        return kResultOk;
    }

    Vst::AudioBusBuffers inputBuses[maxSplitBuses], outputBuses[maxSplitBuses];
    Vst::ProcessContext context{};
    tresult result = kResultOk;
    // Stops at the first piece that does not return kResultOk and passes that result on.
    for (int32 offset = 0; offset < data.numSamples && result == kResultOk; offset += blockSize)
    {
        advance (inputs, data.inputs, data.numInputs, offset);
        advance (outputs, data.outputs, data.numOutputs, offset);
        for (int32 b = 0; b < data.numInputs; ++b)
            inputBuses[b] = inputs[b].bus;
        for (int32 b = 0; b < data.numOutputs; ++b)
            outputBuses[b] = outputs[b].bus;

        // Every other field is copied from the host's data unchanged, including the output
        // parameter changes and output events.
        Vst::ProcessData part = data;
        part.numSamples = std::min (blockSize, data.numSamples - offset);
        part.inputs = data.numInputs > 0 ? inputBuses : nullptr;
        part.outputs = data.numOutputs > 0 ? outputBuses : nullptr;
        // Only the first piece carries the input parameter changes and input events. Later pieces
        // drop them so nothing is applied twice.
        if (offset > 0)
        {
            // Parameter changes and events belong to the start of the block.
            part.inputParameterChanges = nullptr;
            part.inputEvents = nullptr;
            if (data.processContext != nullptr)
            {
                // Works on a copy so the host's context is left untouched. Each later piece sees
                // its own position: with 512-sample pieces, the second starts at
                // projectTimeSamples + 512.
                context = *data.processContext;
                context.projectTimeSamples += offset;
                context.continousTimeSamples += offset;
                part.processContext = &context;
            }
        }
        result = processor->process (part);
    }
    return result;
}

void GuardedVst3Component::silenceOutputs (Vst::ProcessData& data)
{
    // Does nothing when there are no output buses or no samples.
    if (data.outputs == nullptr || data.numSamples <= 0)
        return;
    const size_t bytes =
        (size_t) data.numSamples * (data.symbolicSampleSize == Vst::kSample64 ? sizeof (double) : sizeof (float));
    for (int32 b = 0; b < data.numOutputs; ++b)
    {
        auto& bus = data.outputs[b];
        // Skips any bus without a channel array; null channels within a bus are skipped too.
        if (bus.channelBuffers32 == nullptr)
            continue;
        for (int32 c = 0; c < bus.numChannels; ++c)
            if (bus.channelBuffers32[c] != nullptr)
                std::memset (bus.channelBuffers32[c], 0, bytes);
        // Sets one flag bit per channel, so two channels give binary 11. A bus with 64 or more
        // channels gets all bits set, since shifting a 64-bit value by 64 is undefined in C++.
        bus.silenceFlags = bus.numChannels >= 64 ? ~uint64 (0) : ((uint64 (1) << bus.numChannels) - 1);
    }
}
