#pragma once
// Large inputs are converted in chunks by several threads at once, with the same bytes
// as one engine reading the whole input.
//
// Every line feed is a match of its own in every start condition, so each line start is
// a match boundary, and what follows it depends only on the start condition there (the
// limits depend on offsets in the whole input, which a chunk knows). Chunks end just
// after a line feed. A worker guesses that its chunk begins in INITIAL and records its
// condition and output size at checkpoints, one line start every so often. The calling
// thread knows the true condition when the chunk's turn comes: if the guess was right,
// the worker's output is taken whole; otherwise it converts the chunk itself from the
// true condition until both agree at a checkpoint, and takes the worker's output from
// there. A chunk whose output does not fit, or a line too long for any chunk, is
// converted by the calling thread.
#include <cstddef>

#include "scanner/scanner_engine.h"

class TextInput;

// Chunks are large, so that the ordered hand-off from one chunk to the next (a sleep and
// a wake when a worker is early) is rare beside the work: a few hundred for a 90 MB
// input. No thread ever waits busily, so a worker never holds a processor that someone
// else needs. Memory is taken when the run starts and grows with the workers: with five,
// six chunks in flight and five output buffers, about 4.5 MB besides one thread's.
struct ParallelPlan {
    int workers = 1;                     // threads converting chunks, besides the caller
    int chunksInFlight = 0;              // 0: one more than the workers
    std::size_t chunkSize = 256 * 1024;  // cleaned input a chunk asks for
    std::size_t lineLimit = 64 * 1024;   // at most TextInput::kRawSize
    std::size_t checkpointGap = 1024;    // input between two checkpoints, at least
    std::size_t outputCapacity = 512 * 1024;
};

/// What a conversion did with its threads.
struct ParallelStats {
    int workers = 0;         // threads started
    std::size_t chunks = 0;  // chunks handed to them
    std::size_t taken = 0;   // chunks whose output came, in whole or in part, from a worker
};

/// Converts the whole of `input`, which must not be interactive, into `sink` like
/// scanStream: the same output and the same status.
ScanStatus runParallel(const PieceSink& sink, TextInput& input, const ParallelPlan& plan,
                       ParallelStats* stats = nullptr);
