// The VST3 module's factory as a host reads it before creating anything:
// vendor, flags, class categories and the SDK version string.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

namespace
{
using namespace Steinberg;

// Owns a plug-in binary loaded with dlopen. Each member stays null or false if its loading step
// fails, so the test can assert on them, and the destructor undoes only the steps that succeeded.
struct LoadedModule
{
    explicit LoadedModule (const juce::File& bundle)
    {
        // e.g. a bundle named Foo.vst3 resolves to Foo.vst3/Contents/x86_64-linux/Foo.so.
        const auto binary =
            bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension () + ".so");
        // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here. RTLD_LOCAL
        // keeps the module's symbols out of the global namespace.
        handle = dlopen (binary.getFullPathName ().toRawUTF8 (), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        using EntryFunction = bool (*) (void*);
        // ModuleEntry receives the library handle, and its result decides whether ModuleExit is
        // called at teardown.
        if (auto* entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry")))
            entered = entry (handle);
        if (auto* getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory")))
            factory = getFactory ();
    }

    // Teardown runs in reverse order: the factory is released before ModuleExit, and dlclose comes
    // last so no function pointer is called after the code is unmapped.
    ~LoadedModule ()
    {
        if (factory != nullptr)
            factory->release ();
        if (entered)
            if (auto* exit = reinterpret_cast<bool (*) ()> (dlsym (handle, "ModuleExit")))
                exit ();
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
};

TEST (Vst3Factory, DeclaresTheVendorFlagsCategoriesAndSdkVersion)
{
    LoadedModule module (juce::File (SCORCHBOX_BUILT_VST3));
    // dlerror () supplies the reason dlopen failed.
    ASSERT_NE (module.handle, nullptr) << dlerror ();
    ASSERT_NE (module.factory, nullptr);

    PFactoryInfo info;
    ASSERT_EQ (module.factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Korvinate");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);

    IPluginFactory2* factory2 = nullptr;
    // On success queryInterface adds a reference, which is released after the loop.
    ASSERT_EQ (module.factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), kResultOk);

    juce::StringArray categories;
    for (int32 i = 0; i < factory2->countClasses (); ++i)
    {
        PClassInfo2 classInfo;
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), kResultOk);
        SCOPED_TRACE (classInfo.category);
        categories.add (classInfo.category);
        EXPECT_STREQ (classInfo.name, "Scorch Box");
        EXPECT_STREQ (classInfo.vendor, "Korvinate");
        EXPECT_STREQ (classInfo.version, "1.0.1");
        EXPECT_STREQ (classInfo.sdkVersion, "VST 3.6.13");
        // Only the audio class is expected to carry subcategories.
        if (juce::String (classInfo.category) == "Audio Module Class")
        {
            EXPECT_STREQ (classInfo.subCategories, "Fx|Distortion");
        }
    }
    factory2->release ();

    // The loop checks only the classes that exist, so these lines require both classes to be
    // present.
    EXPECT_TRUE (categories.contains ("Audio Module Class"));
    EXPECT_TRUE (categories.contains ("Component Controller Class"));
}
} // namespace
