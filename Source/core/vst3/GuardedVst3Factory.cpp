// The VST3 module's entry point. JUCE's factory does the work; this one hands
// hosts our components wrapped in GuardedVst3Component, so that a host that
// reconfigures the plug-in while its audio thread runs cannot tear JUCE's
// buffers under a running block. The build renames JUCE's own entry point to
// juceGetPluginFactory throughout the VST3 target, so the SDK header below
// declares that one; the name is ours again from here on.

#include "core/vst3/GuardedVst3Component.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>

#undef GetPluginFactory

using namespace Steinberg;

namespace
{
class GuardedVst3Factory;
// The one factory while a host holds a reference to it, as JUCE keeps its own.
GuardedVst3Factory* sharedFactory = nullptr;

bool sameIid (const TUID a, const TUID b)
{
    return FUnknownPrivate::iidEqual (a, b);
}

template <typename Interface> Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;
    if (object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk)
        return static_cast<Interface*> (result);
    return nullptr;
}

class GuardedVst3Factory final : public IPluginFactory3
{
public:
    explicit GuardedVst3Factory (IPluginFactory* factoryToWrap) :
        factory (factoryToWrap),
        factory2 (queryFrom<IPluginFactory2> (factoryToWrap)),
        factory3 (queryFrom<IPluginFactory3> (factoryToWrap))
    {
    }

    tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override
    {
        const bool known = sameIid (requested, FUnknown::iid) || sameIid (requested, IPluginFactory::iid) ||
                           (factory2 != nullptr && sameIid (requested, IPluginFactory2::iid)) ||
                           (factory3 != nullptr && sameIid (requested, IPluginFactory3::iid));
        if (!known)
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef ();
        *obj = static_cast<IPluginFactory3*> (this);
        return kResultOk;
    }

    uint32 PLUGIN_API addRef () override { return ++references; }

    uint32 PLUGIN_API release () override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return factory->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses () override { return factory->countClasses (); }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        return factory->getClassInfo (index, info);
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return factory2 != nullptr ? factory2->getClassInfo2 (index, info) : kNotImplemented;
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return factory3 != nullptr ? factory3->getClassInfoUnicode (index, info) : kNotImplemented;
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return factory3 != nullptr ? factory3->setHostContext (context) : kNotImplemented;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString requested, void** obj) override
    {
        void* created = nullptr;
        const auto result = factory->createInstance (cid, requested, &created);
        if (result != kResultOk || created == nullptr)
        {
            *obj = created;
            return result;
        }

        // Only the audio component is wrapped; the edit controller is JUCE's.
        auto* object = static_cast<FUnknown*> (created);
        auto* component = queryFrom<Vst::IComponent> (object);
        auto* processor = queryFrom<Vst::IAudioProcessor> (object);
        if (component == nullptr || processor == nullptr)
        {
            if (component != nullptr)
                component->release ();
            if (processor != nullptr)
                processor->release ();
            *obj = created;
            return result;
        }

        auto* guarded = new GuardedVst3Component (component, processor);
        const auto wrapped = guarded->queryInterface (requested, obj);
        guarded->release ();
        object->release ();
        return wrapped;
    }

private:
    ~GuardedVst3Factory ()
    {
        if (sharedFactory == this)
            sharedFactory = nullptr;
        if (factory3 != nullptr)
            factory3->release ();
        if (factory2 != nullptr)
            factory2->release ();
        factory->release ();
    }

    IPluginFactory* const factory;
    IPluginFactory2* const factory2;
    IPluginFactory3* const factory3;
    std::atomic<uint32> references{ 1 };
};
} // namespace

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory ()
{
    if (sharedFactory != nullptr)
    {
        sharedFactory->addRef ();
        return sharedFactory;
    }
    auto* factory = juceGetPluginFactory ();
    if (factory == nullptr)
        return nullptr;
    sharedFactory = new GuardedVst3Factory (factory);
    return sharedFactory;
}
