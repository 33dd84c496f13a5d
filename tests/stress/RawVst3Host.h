#pragma once

// A VST3 host written against the SDK's interfaces alone, the way Ardour and
// other hosts drive a plug-in: no JUCE hosting layer in between, so it can
// make the calls real hosts make, from the threads they make them on, and
// also the calls that break the rules (reactivating while another thread is
// inside process).

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace stress
{
using namespace Steinberg;

// The parameter changes of one block: a fixed number of queues with a fixed
// number of points each, so filling it never allocates.
class ParameterChangeList final : public Vst::IParameterChanges
{
public:
    void clear () noexcept { used = 0; }
    // Adds one point; changes beyond the capacity are dropped.
    void add (Vst::ParamID id, int32 sampleOffset, double value) noexcept;

    int32 PLUGIN_API getParameterCount () override { return used; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override;

    tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override;
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }

private:
    class Queue final : public Vst::IParamValueQueue
    {
    public:
        static constexpr int capacity = 16;
        Vst::ParamID id = 0;
        int32 count = 0;
        std::array<int32, capacity> offsets{};
        std::array<double, capacity> values{};

        Vst::ParamID PLUGIN_API getParameterId () override { return id; }
        int32 PLUGIN_API getPointCount () override { return count; }
        tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override;
        tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override;

        tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override;
        uint32 PLUGIN_API addRef () override { return 1; }
        uint32 PLUGIN_API release () override { return 1; }
    };

    static constexpr int capacity = 32;
    std::array<Queue, capacity> queues;
    int32 used = 0;
};

// One plug-in instance from a VST3 bundle: component and edit controller,
// connected to each other, with this object as their component handler.
class RawVst3Plugin final : public Vst::IComponentHandler
{
public:
    struct ParameterInfo
    {
        Vst::ParamID id = 0;
        juce::String title;
        bool isBypass = false;
    };

    // What the host does when the plug-in asks for a restart (latency
    // change, reload). Called on whichever thread the plug-in calls from.
    std::function<void (int32 flags)> onRestart;

    explicit RawVst3Plugin (const juce::File& bundle);
    virtual ~RawVst3Plugin ();

    // Empty when the plug-in loaded; otherwise what went wrong.
    const juce::String& getError () const noexcept { return error; }
    const std::vector<ParameterInfo>& getParameters () const noexcept { return parameters; }
    Vst::ParamID findParameter (const juce::String& title) const;
    Vst::ParamID getBypassParameter () const;

    // Host calls, one to one.
    tresult setupProcessing (double sampleRate, int32 maxBlock, int32 processMode = Vst::kRealtime);
    tresult setActive (bool active);
    tresult setProcessing (bool processing);
    tresult setBusArrangements (int channels);
    uint32 getLatencySamples ();
    juce::MemoryBlock getState ();
    tresult setState (const juce::MemoryBlock& state);

    // What Ardour does on a latency change: stop processing, deactivate,
    // activate and process again.
    void deactivate ();
    void activate ();

    // One process call on the given channels (in place allowed) with the given
    // parameter changes (may be null).
    tresult process (float* const* inputs, float* const* outputs, int channels, int32 numSamples,
                     Vst::IParameterChanges* changes, int32 processMode = Vst::kRealtime);

    // Creates the editor's view, as a host opening the window does, and
    // releases it again; false when the plug-in gave no view.
    bool createAndReleaseEditorView ();

    int getRestartCount () const noexcept { return restarts.load (); }

    // IComponentHandler
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return handlerCalled (); }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return handlerCalled (); }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return handlerCalled (); }
    tresult PLUGIN_API restartComponent (int32 flags) override;

    tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override;
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }

private:
    bool load (const juce::File& bundle);
    tresult handlerCalled () noexcept
    {
        ++handlerCalls;
        return kResultOk;
    }
    // JUCE calls the component handler from its own message thread, a while
    // after the audio thread changed something: before the handler goes away,
    // wait until those calls have stopped.
    void waitForHandlerCallsToSettle () const;

    void* module = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
    std::vector<ParameterInfo> parameters;
    juce::String error;
    std::atomic<int> restarts{ 0 };
    std::atomic<int> handlerCalls{ 0 };
};
} // namespace stress
