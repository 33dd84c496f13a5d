/*
 * A minimal VST3 host for stress tests that drives a plug-in through the SDK interfaces directly.
 * Loading opens the bundle's Linux library and runs its module entry. It then creates the first
 * audio-effect class with its processor and controller, connects component and controller both
 * ways, records each parameter's id, title and bypass flag, and activates the first audio bus each
 * way. Tests then set up, activate and call process, which wraps the caller's buffers and an
 * optional ParameterChangeList. The object also serves as component handler and counts restart
 * requests, and its destructor waits for handler calls to stop before releasing everything in
 * reverse order.
 */
#include "RawVst3Host.h"

#include <pluginterfaces/gui/iplugview.h>
#include <public.sdk/source/common/memorystream.h>

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <thread>

namespace stress
{
namespace
{
juce::String fromString128 (const Vst::String128 text)
{
    // Copies UTF-16 units one by one until the first zero or the 128-unit limit.
    juce::String result;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        result += (juce::juce_wchar) text[i];
    return result;
}

template <typename Interface> Interface* queryFrom (FUnknown* object)
{
    Interface* result = nullptr;
    // On success the returned interface holds its own reference, which the destructor releases. A
    // null object or a refusal gives null.
    if (object != nullptr && object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != kResultOk)
        result = nullptr;
    return result;
}
} // namespace

//==============================================================================
void ParameterChangeList::add (Vst::ParamID id, int32 sampleOffset, double value) noexcept
{
    // Finds or claims the parameter's queue, then appends the point. When the list or that queue
    // is full, the point is dropped.
    int32 index = 0;
    if (auto* queue = addParameterData (id, index))
        queue->addPoint (sampleOffset, value, index);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChangeList::getParameterData (int32 index)
{
    // Only queues claimed so far are reachable; any other index gives null.
    return index >= 0 && index < used ? &queues[(size_t) index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChangeList::addParameterData (const Vst::ParamID& id, int32& index)
{
    // A parameter already in the list reuses its queue. For example, adding id 7 twice keeps used
    // at 1 and brings that queue's count to 2.
    for (int32 i = 0; i < used; ++i)
        if (queues[(size_t) i].id == id)
        {
            index = i;
            return &queues[(size_t) i];
        }
    // Once every slot is taken, no new parameter can be added and the caller gets null.
    if (used == capacity)
        return nullptr;
    index = used;
    auto& queue = queues[(size_t) used++];
    queue.id = id;
    // A newly claimed queue starts with no points.
    queue.count = 0;
    return &queue;
}

tresult PLUGIN_API ParameterChangeList::queryInterface (const TUID requested, void** obj)
{
    // Only FUnknown and IParameterChanges are answered; anything else clears obj and returns
    // kNoInterface.
    QUERY_INTERFACE (requested, obj, FUnknown::iid, Vst::IParameterChanges)
    QUERY_INTERFACE (requested, obj, Vst::IParameterChanges::iid, Vst::IParameterChanges)
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API ParameterChangeList::Queue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    // Indices at or past count are rejected, so slots beyond the filled points are never read.
    if (index < 0 || index >= count)
        return kInvalidArgument;
    sampleOffset = offsets[(size_t) index];
    value = values[(size_t) index];
    return kResultOk;
}

tresult PLUGIN_API ParameterChangeList::Queue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points are stored in call order, not sorted by offset. A full queue returns kResultFalse and
    // leaves index unchanged.
    if (count == capacity)
        return kResultFalse;
    index = count++;
    offsets[(size_t) index] = sampleOffset;
    values[(size_t) index] = value;
    return kResultOk;
}

tresult PLUGIN_API ParameterChangeList::Queue::queryInterface (const TUID requested, void** obj)
{
    QUERY_INTERFACE (requested, obj, FUnknown::iid, Vst::IParamValueQueue)
    QUERY_INTERFACE (requested, obj, Vst::IParamValueQueue::iid, Vst::IParamValueQueue)
    *obj = nullptr;
    return kNoInterface;
}

//==============================================================================
RawVst3Plugin::RawVst3Plugin (const juce::File& bundle)
{
    // A failing step that set no message of its own still leaves a non-empty error.
    if (!load (bundle) && error.isEmpty ())
        error = "the plug-in did not load";
}

bool RawVst3Plugin::load (const juce::File& bundle)
{
    // The binary sits in Contents/x86_64-linux under the bundle's name without extension; for
    // example, Foo.vst3 gives Foo.vst3/Contents/x86_64-linux/Foo.so.
    const auto binary =
        bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension () + ".so");
    module = dlopen (binary.getFullPathName ().toRawUTF8 (), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        error = dlerror ();
        return false;
    }
    // entered records whether ModuleEntry succeeded, and ModuleExit is called later only in that
    // case. A missing entry symbol leaves it false, and loading fails.
    if (auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (module, "ModuleEntry")))
        entered = entry (module);
    if (auto* getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (module, "GetPluginFactory")))
        factory = getFactory ();
    if (!entered || factory == nullptr)
        return false;

    // Takes the first class in the audio-effect category and stops as soon as a component is
    // created.
    for (int32 i = 0; i < factory->countClasses () && component == nullptr; ++i)
    {
        PClassInfo info;
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
    }
    // Initialises with no host context. Every early false below leaves the members created so far
    // set, and the destructor cleans up whichever are non-null.
    if (component == nullptr || component->initialize (nullptr) != kResultOk)
        return false;
    processor = queryFrom<Vst::IAudioProcessor> (component);

    TUID controllerId;
    if (component->getControllerClassId (controllerId) != kResultOk ||
        factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) !=
            kResultOk ||
        controller == nullptr || controller->initialize (nullptr) != kResultOk)
        return false;

    componentConnection = queryFrom<Vst::IConnectionPoint> (component);
    controllerConnection = queryFrom<Vst::IConnectionPoint> (controller);
    // The two connection points are linked in both directions, and only when both sides offer one.
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);
    }
    // Restart requests from the controller now arrive at restartComponent.
    controller->setComponentHandler (this);

    for (int32 i = 0; i < controller->getParameterCount (); ++i)
    {
        Vst::ParameterInfo info;
        if (controller->getParameterInfo (i, info) == kResultOk)
            parameters.push_back (
                { info.id, fromString128 (info.title), (info.flags & Vst::ParameterInfo::kIsBypass) != 0 });
    }

    // Only the first input bus and the first output bus are switched on.
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    // Loading succeeds only if the component also implements IAudioProcessor.
    return processor != nullptr;
}

void RawVst3Plugin::waitForHandlerCallsToSettle () const
{
    // Polls every 10 ms and returns once 250 ms pass without a new handler call, or after 5
    // seconds in all. Calls arriving every 100 ms would keep it waiting the full 5 seconds.
    constexpr auto quiet = std::chrono::milliseconds (250);
    const auto giveUp = std::chrono::steady_clock::now () + std::chrono::seconds (5);
    int seen = handlerCalls.load ();
    auto lastChange = std::chrono::steady_clock::now ();
    while (std::chrono::steady_clock::now () - lastChange < quiet && std::chrono::steady_clock::now () < giveUp)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        if (const int now = handlerCalls.load (); now != seen)
        {
            seen = now;
            lastChange = std::chrono::steady_clock::now ();
        }
    }
}

RawVst3Plugin::~RawVst3Plugin ()
{
    if (processor != nullptr)
        deactivate ();
    // The wait comes after deactivation and before the handler is detached, so calls arriving
    // during shutdown still reach this object.
    waitForHandlerCallsToSettle ();
    if (controller != nullptr)
        controller->setComponentHandler (nullptr);
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }
    // Releases the references that queryFrom took.
    for (auto* connection : { componentConnection, controllerConnection })
        if (connection != nullptr)
            connection->release ();
    if (controller != nullptr)
    {
        controller->terminate ();
        controller->release ();
    }
    if (processor != nullptr)
        processor->release ();
    if (component != nullptr)
    {
        component->terminate ();
        component->release ();
    }
    if (factory != nullptr)
        factory->release ();
    // ModuleExit runs before dlclose, while the library's code is still mapped.
    if (entered)
        if (auto* exitModule = reinterpret_cast<bool (*) ()> (dlsym (module, "ModuleExit")))
            exitModule ();
    if (module != nullptr)
        dlclose (module);
}

Vst::ParamID RawVst3Plugin::findParameter (const juce::String& title) const
{
    // Returns the first parameter whose title matches exactly, or kNoParamId if none does.
    for (const auto& parameter : parameters)
        if (parameter.title == title)
            return parameter.id;
    return Vst::kNoParamId;
}

Vst::ParamID RawVst3Plugin::getBypassParameter () const
{
    for (const auto& parameter : parameters)
        if (parameter.isBypass)
            return parameter.id;
    return Vst::kNoParamId;
}

tresult RawVst3Plugin::setupProcessing (double sampleRate, int32 maxBlock, int32 processMode)
{
    // The fields in order are the process mode, 32-bit float samples, the maximum block size and
    // the sample rate.
    Vst::ProcessSetup setup{ processMode, Vst::kSample32, maxBlock, sampleRate };
    return processor->setupProcessing (setup);
}

tresult RawVst3Plugin::setActive (bool active)
{
    return component->setActive (active);
}

tresult RawVst3Plugin::setProcessing (bool processing)
{
    return processor->setProcessing (processing);
}

tresult RawVst3Plugin::setBusArrangements (int channels)
{
    // One channel means mono and any other count means stereo, the same on input and output.
    Vst::SpeakerArrangement in = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement out = in;
    return processor->setBusArrangements (&in, 1, &out, 1);
}

uint32 RawVst3Plugin::getLatencySamples ()
{
    return processor->getLatencySamples ();
}

juce::MemoryBlock RawVst3Plugin::getState ()
{
    MemoryStream stream;
    component->getState (&stream);
    return juce::MemoryBlock (stream.getData (), (size_t) stream.getSize ());
}

tresult RawVst3Plugin::setState (const juce::MemoryBlock& state)
{
    MemoryStream stream (const_cast<void*> (state.getData ()), (TSize) state.getSize ());
    return component->setState (&stream);
}

void RawVst3Plugin::deactivate ()
{
    // Processing stops before the component goes inactive; activate uses the reverse order.
    processor->setProcessing (false);
    component->setActive (false);
}

void RawVst3Plugin::activate ()
{
    component->setActive (true);
    processor->setProcessing (true);
}

tresult RawVst3Plugin::process (float* const* inputs, float* const* outputs, int channels, int32 numSamples,
                                Vst::IParameterChanges* changes, int32 processMode)
{
    // One input bus and one output bus, both with the same channel count and pointing at the
    // caller's buffers. The const casts only match the SDK's field types.
    Vst::AudioBusBuffers in, out;
    in.numChannels = channels;
    in.channelBuffers32 = const_cast<float**> (inputs);
    out.numChannels = channels;
    out.channelBuffers32 = const_cast<float**> (outputs);

    Vst::ProcessData data;
    data.processMode = processMode;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    // changes may be null when no parameter moves in this block.
    data.inputParameterChanges = changes;
    return processor->process (data);
}

bool RawVst3Plugin::createAndReleaseEditorView ()
{
    IPlugView* view = controller->createView (Vst::ViewType::kEditor);
    if (view == nullptr)
        return false;
    // ViewRect starts all zero, so a view that reports no size yields false. The view is released
    // without ever being attached.
    ViewRect size;
    view->getSize (&size);
    view->release ();
    return size.getWidth () > 0 && size.getHeight () > 0;
}

tresult PLUGIN_API RawVst3Plugin::restartComponent (int32 flags)
{
    // Both counters rise on every call. The callback is optional, and the result is always
    // kResultOk.
    ++handlerCalls;
    ++restarts;
    if (onRestart)
        onRestart (flags);
    return kResultOk;
}

tresult PLUGIN_API RawVst3Plugin::queryInterface (const TUID requested, void** obj)
{
    QUERY_INTERFACE (requested, obj, FUnknown::iid, Vst::IComponentHandler)
    QUERY_INTERFACE (requested, obj, Vst::IComponentHandler::iid, Vst::IComponentHandler)
    *obj = nullptr;
    return kNoInterface;
}
} // namespace stress
