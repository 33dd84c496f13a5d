#pragma once

#include <atomic>
#include <thread>

// Keeps the host's set-up calls and the audio thread apart, without a lock
// the audio thread could ever wait on.
//
// Hosts are supposed never to prepare, reset or restore a plug-in while its
// process call runs, but some do: Ardour reactivates a plug-in from the
// thread that reported a latency change (HQ does), while its process thread
// goes on. Two kinds of call need guarding:
//
//  - Rebuilds (prepare, reset, release) change the signal path's storage and
//    filter state. A rebuild waits until the block in progress has ended, and
//    a block that starts while a rebuild runs outputs silence instead of
//    reading half-built state. Only the host's set-up thread ever waits, for
//    at most the rest of one block.
//  - Parameter updates (a state restore or a preset load) write a dozen
//    parameters one after another. The audio thread takes its control values
//    as a snapshot and keeps the previous one when an update ran meanwhile,
//    so a block never mixes half a preset with half of the last one; the
//    next block picks the whole update up.
class ProcessingHandshake
{
public:
    // Audio thread, at the start of a block: false while a rebuild runs (the
    // block must then output silence and touch nothing). Every true must be
    // matched by leaveBlock.
    bool enterBlock () noexcept
    {
        blockThread.store (std::this_thread::get_id (), std::memory_order_relaxed);
        inBlock.store (true, std::memory_order_seq_cst);
        if (rebuilds.load (std::memory_order_seq_cst) == 0)
            return true;
        inBlock.store (false, std::memory_order_seq_cst);
        return false;
    }

    void leaveBlock () noexcept { inBlock.store (false, std::memory_order_seq_cst); }

    // Held by a rebuild for its whole length.
    class ScopedRebuild
    {
    public:
        explicit ScopedRebuild (ProcessingHandshake& owner) : handshake (owner)
        {
            handshake.rebuilds.fetch_add (1, std::memory_order_seq_cst);
            handshake.waitForBlockToEnd ();
        }
        ~ScopedRebuild () { handshake.rebuilds.fetch_sub (1, std::memory_order_seq_cst); }

        ScopedRebuild (const ScopedRebuild&) = delete;
        ScopedRebuild& operator= (const ScopedRebuild&) = delete;

    private:
        ProcessingHandshake& handshake;
    };

    // Held while a state or preset writes its parameters.
    class ScopedParameterUpdate
    {
    public:
        explicit ScopedParameterUpdate (ProcessingHandshake& owner) : handshake (owner)
        {
            handshake.updates.fetch_add (1, std::memory_order_seq_cst);
            handshake.updateGeneration.fetch_add (1, std::memory_order_seq_cst);
        }
        ~ScopedParameterUpdate ()
        {
            handshake.updateGeneration.fetch_add (1, std::memory_order_seq_cst);
            handshake.updates.fetch_sub (1, std::memory_order_seq_cst);
        }

        ScopedParameterUpdate (const ScopedParameterUpdate&) = delete;
        ScopedParameterUpdate& operator= (const ScopedParameterUpdate&) = delete;

    private:
        ProcessingHandshake& handshake;
    };

    // Audio thread: brackets the reading of the parameters. beginSnapshot
    // returns false while an update runs; snapshotHeld tells afterwards
    // whether none started meanwhile.
    bool beginSnapshot (unsigned& generation) const noexcept
    {
        generation = updateGeneration.load (std::memory_order_seq_cst);
        return updates.load (std::memory_order_seq_cst) == 0;
    }

    bool snapshotHeld (unsigned generation) const noexcept
    {
        return updateGeneration.load (std::memory_order_seq_cst) == generation;
    }

private:
    void waitForBlockToEnd () const noexcept
    {
        // A rebuild the audio thread makes from inside its own block (a host
        // answering a notification synchronously) must not wait for itself.
        if (inBlock.load (std::memory_order_seq_cst) &&
            blockThread.load (std::memory_order_relaxed) == std::this_thread::get_id ())
            return;
        for (int spins = 0; inBlock.load (std::memory_order_seq_cst); ++spins)
            if (spins < 64)
                std::this_thread::yield ();
            else
                std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    std::atomic<bool> inBlock{ false };
    std::atomic<std::thread::id> blockThread{};
    std::atomic<int> rebuilds{ 0 };
    std::atomic<int> updates{ 0 };
    std::atomic<unsigned> updateGeneration{ 0 };
};
