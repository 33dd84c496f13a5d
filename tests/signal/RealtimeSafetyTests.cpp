/*
 * Checks that the processor's audio callback makes no heap call once it is prepared, and that its
 * output stays finite and unchanged while it avoids the heap. Session drives a Pedal through a
 * seeded, repeatable sequence of blocks, and the tests run sessions inside ScopedAllocationCount
 * scopes. One test proves the counter sees allocations, one counts 480 blocks in four rate and
 * layout cases, one compares a preparing instance with one that rebuilds in place, and one checks
 * that a switch on the audio thread matches a fresh instance restored from the same state.
 */
#include "AllocationCounter.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

using namespace signaltest;
using allocationcounter::ScopedAllocationCount;

namespace
{
// The empty asm takes the pointer as an input and clobbers memory, so the compiler cannot prove
// the allocation unused and drop the new/delete or malloc/free pair.
template <typename T> void escape (T* pointer)
{
    asm volatile("" : : "g"(pointer) : "memory");
}

::testing::AssertionResult nothingAllocated (const allocationcounter::Counts& c)
{
    // On failure the message lists all four counts, so the kind of heap call is visible.
    if (c.total () == 0)
        return ::testing::AssertionSuccess ();
    return ::testing::AssertionFailure () << "new " << c.newCalls << ", delete " << c.deleteCalls << ", malloc "
                                          << c.mallocCalls << ", free " << c.freeCalls;
}

// What a host does on the audio thread after prepareToPlay: blocks of varying
// size (longer than prepared ones too), parameter storms, a sweep of MODS
// through 0..23, HQ toggles, the gate on and off, bypassed blocks, and inputs
// from denormal level to ten times full scale. All storage is made up front.
class Session
{
public:
    Session (Pedal& pedalToDrive, int bufferChannels, unsigned noiseStart) :
        pedal (pedalToDrive),
        numChannels (bufferChannels),
        noise (noiseStart)
    {
        // Room for the largest block runBlock asks for, 2 * blockSize + 5; with blocks of 512 that
        // is 1029 of 1544 floats. Filling the storage here keeps it out of any counting scope.
        const int capacity = 3 * pedal.blockSize + 8;
        for (int c = 0; c < numChannels; ++c)
        {
            storage[(size_t) c].assign ((size_t) capacity, 0.0f);
            pointers[c] = storage[(size_t) c].data ();
        }
    }

    void runBlock (int b)
    {
        const int block = pedal.blockSize;
        // Block b uses sizes[b % 6]; for blockSize 64 the cycle is 64, 1, 22, 133, 17, 63, which
        // includes blocks longer than the prepared size.
        const int sizes[] = { block, 1, block / 3 + 1, 2 * block + 5, 17, block - 1 };
        // Amplitudes cycle over five values while sizes cycle over six, so each size meets each
        // level within 30 blocks; 1e-40f is below the smallest normal float.
        const float amplitudes[] = { 0.3f, 10.0f, 1e-40f, 1.0f, 0.001f };
        n = std::max (1, sizes[b % 6]);

        const float amplitude = amplitudes[b % 5];
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                pointers[c][i] = noise (amplitude);

        // Parameter storm over the continuous controls, half of it through the
        // host-notifying path.
        const int continuous[] = { ParamIndex::power,     ParamIndex::gain,       ParamIndex::bass,
                                   ParamIndex::mid,       ParamIndex::treble,     ParamIndex::volume,
                                   ParamIndex::inputGain, ParamIndex::outputGain, ParamIndex::mix };
        // Between 1 and 12 writes, each to one of the nine controls picked by the same seeded
        // noise, so two sessions with one seed make identical writes.
        const int writes = 1 + (int) (noise.next () % 12u);
        for (int w = 0; w < writes; ++w)
        {
            auto& parameter = pedal.processor.getParameterAt (continuous[noise.next () % 9u]);
            const float value = noise.uniform ();
            if (w % 2 == 0)
                parameter.setValue (value);
            else
                parameter.setValueNotifyingHost (value);
        }
        // The circuit changes every third block and walks 0 to 23. HQ flips every seven blocks,
        // and the gate every five, with a random level while it is on.
        pedal.setCircuit ((b / 3) % 24);
        pedal.set (ParamIndex::hq, (b / 7) % 2 == 1 ? 1.0f : 0.0f);
        pedal.set (ParamIndex::gate, (b / 5) % 2 == 1 ? 0.2f + 0.8f * noise.uniform () : 0.0f);

        // The buffer refers to the session's own arrays, so processing writes straight into them
        // without a copy.
        juce::AudioBuffer<float> view (pointers, numChannels, n);
        // Every eleventh block (b = 10, 21, 32 and so on) goes through the bypass path instead.
        if (b % 11 == 10)
            pedal.processor.processBlockBypassed (view, midi);
        else
            pedal.processor.processBlock (view, midi);

        // finite latches false on the first NaN or infinity in any block and is never reset.
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                finite = finite && std::isfinite (pointers[c][i]);
    }

    // Compares only the most recent block, so callers check after every block; the comparison is
    // bytewise.
    bool sameOutputAs (const Session& other) const
    {
        if (n != other.n || numChannels != other.numChannels)
            return false;
        for (int c = 0; c < numChannels; ++c)
            if (std::memcmp (pointers[c], other.pointers[c], sizeof (float) * (size_t) n) != 0)
                return false;
        return true;
    }

    bool finite = true;

private:
    Pedal& pedal;
    int numChannels;
    Noise noise;
    std::array<std::vector<float>, 2> storage;
    float* pointers[2] = {};
    juce::MidiBuffer midi;
    int n = 0;
};
} // namespace

TEST (AllocationCounter, SeesHeapUseOnTheArmedThread)
{
    ScopedAllocationCount count;
    auto* object = new int (3);
    escape (object);
    delete object;
    void* block = std::malloc (64);
    escape (block);
    std::free (block);
    auto* aligned = new (std::align_val_t (64)) double[4];
    escape (aligned);
    ::operator delete[] (aligned, std::align_val_t (64));
    const auto c = count.counts ();
    // The int and the aligned array make one new call each, and their deletes one each; malloc and
    // free are only bounded from below.
    EXPECT_EQ (c.newCalls, 2);
    EXPECT_EQ (c.deleteCalls, 2);
    EXPECT_GE (c.mallocCalls, 1);
    EXPECT_GE (c.freeCalls, 1);
}

TEST (RealtimeSafety, ProcessBlockNeverTouchesTheHeapAfterPrepare)
{
    struct Case
    {
        double rate;
        int blockSize, layoutChannels, bufferChannels;
    };
    const Case cases[] = {
        { 44100.0, 512, 2, 2 },
        { 48000.0, 64, 1, 1 },
        { 96000.0, 256, 2, 2 },
        { 32000.0, 128, 1, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message () << c.rate << " Hz, blocks of " << c.blockSize << ", layout "
                                          << c.layoutChannels << ", buffer " << c.bufferChannels);
        Pedal pedal (c.rate, c.blockSize, c.layoutChannels);
        Session session (pedal, c.bufferChannels, 7u);

        allocationcounter::Counts counts;
        {
            // Pedal and Session are built before this scope, so only the 480 runBlock calls are
            // counted.
            ScopedAllocationCount count;
            for (int b = 0; b < 480; ++b)
                session.runBlock (b);
            counts = count.counts ();
        }
        EXPECT_TRUE (nothingAllocated (counts));
        EXPECT_TRUE (session.finite);
    }
}

TEST (RealtimeSafety, PreparedTablesAndStorageGiveTheSameAudioAsRebuildingInPlace)
{
    // The reference instance rebuilds clipper tables and reallocates its delay
    // lines on the audio thread whenever HQ or the circuit changes; the real one
    // only selects what prepareToPlay made. Same session, same samples.
    Pedal prepared (44100.0, 256), rebuilding (44100.0, 256, 2, true);
    // Equal seeds give both sessions the same inputs, sizes and parameter writes, so any
    // difference in output comes from how tables and delay lines are made.
    Session real (prepared, 2, 99u), reference (rebuilding, 2, 99u);

    allocationcounter::Counts realCounts, referenceCounts;
    for (int b = 0; b < 300; ++b)
    {
        {
            ScopedAllocationCount count;
            real.runBlock (b);
            const auto c = count.counts ();
            realCounts.newCalls += c.newCalls;
            realCounts.deleteCalls += c.deleteCalls;
            realCounts.mallocCalls += c.mallocCalls;
            realCounts.freeCalls += c.freeCalls;
        }
        {
            ScopedAllocationCount count;
            reference.runBlock (b);
            referenceCounts.newCalls += count.counts ().newCalls;
        }
        // ASSERT ends the test at the first block whose output differs, and names that block.
        ASSERT_TRUE (real.sameOutputAs (reference)) << "block " << b;
    }
    EXPECT_TRUE (nothingAllocated (realCounts));
    EXPECT_GT (referenceCounts.newCalls, 0) << "in-place rebuilding reallocates on HQ switches";
}

TEST (RealtimeSafety, SwitchOnTheAudioThreadEndsInTheDesignOfAFreshPrepare)
{
    struct Case
    {
        double rate;
        bool hq;
        int circuit;
    };
    const Case cases[] = {
        { 44100.0, true, 2 }, { 44100.0, false, 3 }, { 48000.0, true, 0 },
        { 48000.0, true, 1 }, { 96000.0, false, 2 }, { 32000.0, true, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message () << c.rate << " Hz, HQ " << c.hq << ", circuit " << c.circuit);
        Pedal switched (c.rate, 256);
        Session session (switched, 2, 3u);
        // Forty session blocks move the state away from a fresh prepare before the switch.
        for (int b = 0; b < 40; ++b)
            session.runBlock (b);
        switched.set (ParamIndex::hq, c.hq ? 1.0f : 0.0f);
        switched.setCircuit (c.circuit);
        const auto block = Channels (2, Signal (256, 0.0f));
        // One silent block lets the processor apply the HQ and circuit change on the audio thread.
        switched.process (block);

        juce::MemoryBlock state;
        switched.processor.getStateInformation (state);
        // The fresh instance is prepared from the switched one's saved state, giving the design
        // that prepareToPlay makes for the same settings.
        Pedal fresh (c.rate, 256, 2, false, &state);
        fresh.process (block);

        const auto& a = switched.chain ();
        const auto& b = fresh.chain ();
        EXPECT_EQ (a.isHQActive (), c.hq);
        EXPECT_EQ (b.isHQActive (), c.hq);
        EXPECT_EQ (switched.processor.getLatencySamples (), fresh.processor.getLatencySamples ());
        EXPECT_EQ (a.getPowerSmoother ().a, b.getPowerSmoother ().a);
        EXPECT_EQ (a.getMixSmoother ().a, b.getMixSmoother ().a);
        EXPECT_EQ (a.getInputGain (), b.getInputGain ());
        EXPECT_EQ (a.getOutputGain (), b.getOutputGain ());

        const double R = c.hq ? 2.0 * c.rate : c.rate;
        // A table solved directly for this circuit's positive diode at rate R; both instances'
        // tables must match it entry by entry.
        ClipperTable literal;
        literal.setDiodes (CircuitModel::getComponents (c.circuit).positiveDiode);
        literal.setCoefficient (DiodeTable::prewarpedCoefficient (R));
        literal.build ();

        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch);
            const auto& ma = a.getModel (ch);
            const auto& mb = b.getModel (ch);
            EXPECT_EQ (ma.getRate (), R);
            EXPECT_EQ (mb.getRate (), R);
            EXPECT_EQ (ma.getToneRate (), mb.getToneRate ());
            EXPECT_EQ (ma.getCircuitType (), c.circuit);
            EXPECT_EQ (mb.getCircuitType (), c.circuit);
            for (int stage = 1; stage <= CircuitModel::numStages; ++stage)
                EXPECT_EQ (ma.getStage (stage).c, mb.getStage (stage).c) << "S" << stage;
            EXPECT_EQ (ma.getG1 (), mb.getG1 ());
            EXPECT_EQ (ma.getG2 (), mb.getG2 ());
            EXPECT_EQ (ma.getFadeStep (), mb.getFadeStep ());
            EXPECT_FALSE (ma.isUsingOwnTable ()) << "the switch selects a table solved in prepareToPlay";
            EXPECT_TRUE (ma.getClipperTable ().sameEntriesAs (literal));
            EXPECT_TRUE (mb.getClipperTable ().sameEntriesAs (literal));
            // The dry delay holds 10 ms at the model rate: with HQ at 44100 Hz, R is 88200, and 10
            // * 88200 * 0.001 gives 882 samples.
            EXPECT_EQ (a.getDryDelayLine (ch).getSize (), (int) (10.0 * R * 0.001));
            EXPECT_EQ (b.getDryDelayLine (ch).getSize (), a.getDryDelayLine (ch).getSize ());
            EXPECT_EQ (a.getSideChainCoefficient (ch), b.getSideChainCoefficient (ch));
            EXPECT_EQ (a.getGate (ch).getHold (), b.getGate (ch).getHold ());
            EXPECT_EQ (a.getGate (ch).getSampleRate (), c.rate);
            EXPECT_EQ (a.getGate (ch).getThreshold (), b.getGate (ch).getThreshold ());
        }
    }
}
