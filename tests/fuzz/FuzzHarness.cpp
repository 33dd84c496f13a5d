#include "FuzzHarness.h"

#include "storage/StateEnvelope.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzzing
{
namespace
{
// A host restore that began this long ago (ms) is over, as for a preset loaded from the editor.
constexpr juce::uint32 longAgoMs = 100000;

juce::File makeScratchFolder ()
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/scorchbox-fuzz-XXXXXX";

    if (mkdtemp (pattern.data ()) == nullptr)
        Harness::fail ("cannot create a scratch folder in " + juce::String (pattern));

    return juce::File (juce::String (pattern));
}

juce::uint32 bitsOf (float value)
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}
} // namespace

struct HarnessDeleter
{
    void operator() (Harness* harness) const { delete harness; }
};

Harness& Harness::get ()
{
    static std::unique_ptr<Harness, HarnessDeleter> instance (new Harness ());
    return *instance;
}

Harness::Harness () : root (makeScratchFolder ())
{
    // Everything the processor writes (settings, preset folders) lands in the
    // sandbox: it is HOME and holds the documents folder.
    if (!home ().createDirectory ().wasOk () || !documents ().createDirectory ().wasOk ())
        fail ("cannot prepare the sandbox " + root.getFullPathName ());

    setenv ("HOME", home ().getFullPathName ().toRawUTF8 (), 1);
    setenv (korvinate::PluginSettings::documentsOverrideVariable, documents ().getFullPathName ().toRawUTF8 (), 1);

    juceRuntime = std::make_unique<juce::ScopedJuceInitialiser_GUI> ();
    processor = std::make_unique<ScorchboxAudioProcessor> ();
    mirror = std::make_unique<ScorchboxAudioProcessor> ();
}

Harness::~Harness ()
{
    mirror.reset ();
    processor.reset ();
    juceRuntime.reset ();
    root.deleteRecursively ();
}

void Harness::reset (ScorchboxAudioProcessor& target) const
{
    for (int i = 0; i < ParamIndex::count; ++i)
    {
        auto& parameter = target.getParameterAt (i);
        parameter.setValue (parameter.getDefaultValue ());
    }

    target.currentPresetName = {};
    target.newCurrentWidth = 700;
    target.newCurrentHeight = 600;
    target.presetModified = false;
    target.lastStateRestoreTime = juce::Time::getMillisecondCounter () - longAgoMs;
}

ScorchboxAudioProcessor& Harness::freshProcessor ()
{
    reset (*processor);
    return *processor;
}

void Harness::check ()
{
    for (int i = 0; i < ParamIndex::count; ++i)
    {
        const auto& parameter = processor->getParameterAt (i);
        const float value = parameter.getValue ();

        if (!(std::isfinite (value) && value >= 0.0f && value <= 1.0f))
            fail (parameter.getParameterID () + " is " + juce::String (value, 9) + ", outside [0, 1]");
    }

    if (processor->newCurrentWidth < 1 || processor->newCurrentHeight < 1)
        fail ("editor size " + juce::String (processor->newCurrentWidth) + " x " +
              juce::String (processor->newCurrentHeight));

    // What a host would save now must come back unchanged in another instance.
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    if (korvinate::readStateBlock (state.getData (), (int) state.getSize ()) == nullptr)
        fail ("the saved state does not parse: " + state.toString ().substring (8).quoted ());

    reset (*mirror);
    mirror->setStateInformation (state.getData (), (int) state.getSize ());

    for (int i = 0; i < ParamIndex::count; ++i)
    {
        const float saved = processor->getParameterAt (i).getValue ();
        const float restored = mirror->getParameterAt (i).getValue ();

        if (bitsOf (saved) != bitsOf (restored))
            fail (processor->getParameterAt (i).getParameterID () + " saved as " + juce::String (saved, 9) +
                  " restores as " + juce::String (restored, 9));
    }

    if (mirror->currentPresetName != processor->currentPresetName)
        fail ("preset name " + processor->currentPresetName.quoted () + " restores as " +
              mirror->currentPresetName.quoted ());

    if (mirror->newCurrentWidth != processor->newCurrentWidth ||
        mirror->newCurrentHeight != processor->newCurrentHeight)
        fail ("the editor size does not restore");
}

bool Harness::staysInSandbox (const juce::String& path) const
{
    if (path.isEmpty ())
        return true;

    if (path.contains (".."))
        return false;

    for (const auto* suffix : { "", "Scorch Box.kvs", "User/" })
    {
        // The framework's own reading of the text: "~/..." is HOME, "~name/..."
        // that user's home, or the text unchanged (a path in the working folder)
        // for an unknown user; anything else not starting with "/" a path in the
        // working folder. The working folder is outside the sandbox. (isAChildOf
        // never returns for a path without a slash, so that is checked first.)
        const juce::File file (path + suffix);

        if (!file.getFullPathName ().startsWithChar ('/') || !file.isAChildOf (root))
            return false;
    }

    return true;
}

void Harness::clearDocuments () const
{
    documents ().deleteRecursively ();
    documents ().createDirectory ();
}

void Harness::fail (const juce::String& message)
{
    std::fprintf (stderr, "\nscorchbox fuzz check failed: %s\n", message.toRawUTF8 ());
    std::fflush (stderr);
    std::abort ();
}
} // namespace fuzzing
