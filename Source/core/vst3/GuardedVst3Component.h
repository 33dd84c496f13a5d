#pragma once

#include "core/ProcessingHandshake.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <atomic>

// The VST3 component as hosts see it: JUCE's component behind a guard that
// keeps the host's set-up calls from overlapping a process call.
//
// The VST3 rules say a host never activates, sets up, re-arranges buses or
// stops processing while its audio thread is inside process, but hosts do:
// Ardour 6 reactivates a plug-in from whichever thread reported a latency
// change (HQ does), and other hosts reactivate from their GUI thread. JUCE's
// wrapper rebuilds its channel mapping and scratch buffers in those calls
// without any lock, so a block running at that moment can read a torn
// mapping (a null channel pointer, garbage, a crash). Here those calls wait
// for the block in progress to end, and a block that starts while one of
// them runs puts out silence. Only the host's set-up thread ever waits.
//
// Blocks longer than the host announced in setupProcessing are split into
// blocks of the announced length: JUCE's scratch buffers hold no more.
//
// Every other interface (connection point, unit info, the JUCE processor
// interface the edit controller looks for) is JUCE's own object.
class GuardedVst3Component final : public Steinberg::Vst::IComponent, public Steinberg::Vst::IAudioProcessor
{
public:
    // Takes over one reference to each of the two interfaces of the same object.
    GuardedVst3Component (Steinberg::Vst::IComponent* componentToGuard,
                          Steinberg::Vst::IAudioProcessor* processorToGuard);

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef () override;
    Steinberg::uint32 PLUGIN_API release () override;

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate () override;

    // IComponent
    Steinberg::tresult PLUGIN_API getControllerClassId (Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo& inInfo,
                                                  Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override;

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs,
                                                      Steinberg::int32 numIns,
                                                      Steinberg::Vst::SpeakerArrangement* outputs,
                                                      Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                     Steinberg::Vst::SpeakerArrangement& arr) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples () override;
    Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples () override;

private:
    ~GuardedVst3Component ();

    Steinberg::tresult processInBlocksOf (Steinberg::Vst::ProcessData& data, Steinberg::int32 blockSize);
    static void silenceOutputs (Steinberg::Vst::ProcessData& data);

    Steinberg::Vst::IComponent* const component;
    Steinberg::Vst::IAudioProcessor* const processor;
    std::atomic<Steinberg::uint32> references{ 1 };
    std::atomic<Steinberg::int32> announcedBlockSize{ 0 };
    ProcessingHandshake handshake;
};
