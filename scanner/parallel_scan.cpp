#include "scanner/parallel_scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "scanner/stream_scan.h"
#include "support/output_stream.h"
#include "support/settings.h"
#include "support/text_input.h"

namespace {

using Pos = ScannerEngine::Pos;

struct Checkpoint {
    std::size_t offset;  // a line start in the chunk
    StartCondition condition;
    std::size_t output;  // output size there
};

enum class Outcome { complete, failed, overflow };

struct Chunk {
    // Filled by the reading thread.
    std::unique_ptr<char[]> input;
    std::size_t size = 0;
    Pos base = 0;
    bool last = false;
    bool failing = false;

    // Filled by the worker that converted it, from the INITIAL guess. The output is in
    // the worker's own stream, which it keeps until it has written the chunk.
    OutputStream* output = nullptr;
    std::vector<Checkpoint> checkpoints;
    std::size_t checkpointCount = 0;
    Outcome outcome = Outcome::complete;
    ScanStatus status = ScanStatus::done;
    StartCondition endCondition = INITIAL;
    std::size_t outputEnd = 0;  // the worker's output is sound up to here

    std::condition_variable turn;  // the chunk before it has been written
};

ScannerEngine::Span spanOf(Chunk& chunk) {
    char* begin = chunk.input.get();
    return {begin, begin + chunk.size, chunk.base, chunk.last, chunk.failing};
}

class ParallelScan {
public:
    ParallelScan(const PieceSink& sink, TextInput& input, const ParallelPlan& plan);
    ~ParallelScan();
    /// Starts the workers; false when not one could be had.
    bool startWorkers();
    /// Once startWorkers has said yes.
    ScanStatus run();
    /// Once run has returned.
    ParallelStats stats() const {
        return {static_cast<int>(threads_.size()), submitted_, taken_.load(std::memory_order_relaxed)};
    }

private:
    enum class Fill { chunk, tooLong };

    void workerLoop(OutputStream& output);
    void convertGuess(Chunk& chunk, ScannerEngine& engine, OutputStream& out);
    ScanStatus commit(Chunk& chunk, ScannerEngine& engine, StartCondition& condition);
    ScanStatus finishAlone(Chunk& chunk, ScannerEngine& engine, std::size_t from, StartCondition& condition);
    void adjustChunkSize(const Chunk& chunk);
    Fill fill(Chunk& chunk);
    bool waitForCommitted(std::size_t count);
    Chunk& chunkAt(std::size_t sequence) { return chunks_[sequence % chunkCount_]; }

    const PieceSink& sink_;
    TextInput& input_;
    ParallelPlan plan_;
    std::size_t capacity_;  // input a chunk can hold
    OutputStream* output_;  // where the HTML goes, written by one thread at a time
    std::unique_ptr<Chunk[]> chunks_;
    std::size_t chunkCount_;
    std::vector<std::thread> threads_;
    // One output stream per worker, so its memory stays in the cache of one core.
    std::vector<std::unique_ptr<char[]>> outputBuffers_;
    std::vector<std::unique_ptr<OutputStream>> outputs_;

    // Chunks are handed out, converted and written in input order. The thread whose
    // chunk is next writes it, so the output stays in the cache of the core that made it.
    std::mutex lock_;
    std::condition_variable workReady_;
    std::condition_variable chunkWritten_;  // for the reading thread
    bool readerWaiting_ = false;
    std::size_t submitted_ = 0;              // chunks handed to the workers
    std::size_t claimed_ = 0;                // chunks a worker has taken
    std::atomic<std::size_t> committed_{0};  // chunks written; changed under the lock
    StartCondition condition_ = INITIAL;     // the true condition where chunk committed_ starts
    ScanStatus failure_ = ScanStatus::done;
    bool stopping_ = false;

    // Whoever commits adjusts the chunk size; the reading thread reads it.
    std::atomic<std::size_t> wanted_;
    double expansion_ = 1.0;
    std::atomic<std::size_t> taken_{0};

    // The reading thread's own.
    std::unique_ptr<char[]> carry_;  // the unfinished line after the last chunk
    std::size_t carrySize_ = 0;
    Pos nextBase_ = 0;
    bool inputDone_ = false;
};

ParallelScan::ParallelScan(const PieceSink& sink, TextInput& input, const ParallelPlan& plan)
    : sink_(sink), input_(input), plan_(plan), output_(outputStream) {
    plan_.lineLimit = std::min(plan_.lineLimit, TextInput::kRawSize);
    plan_.lineLimit = std::max<std::size_t>(1, plan_.lineLimit);
    plan_.chunkSize = std::max<std::size_t>(1, plan_.chunkSize);
    capacity_ = std::max(plan_.chunkSize, plan_.lineLimit);
    plan_.checkpointGap = std::max<std::size_t>(1, plan_.checkpointGap);
    wanted_.store(plan_.chunkSize, std::memory_order_relaxed);
    std::size_t count = plan_.chunksInFlight > 0 ? static_cast<std::size_t>(plan_.chunksInFlight)
                                                 : static_cast<std::size_t>(plan_.workers) + 1;
    chunks_.reset(new Chunk[count]);
    chunkCount_ = count;
    std::size_t inputBytes = capacity_ + ScannerEngine::kSpanSlack;
    // Each checkpoint after the first is at least a gap further on.
    std::size_t checkpointRoom = capacity_ / plan_.checkpointGap + 2;
    for (std::size_t i = 0; i < chunkCount_; ++i) {
        Chunk& chunk = chunks_[i];
        // All memory is taken and touched here, so a run needs the same whatever the size
        // of its input, and nothing is allocated per chunk.
        chunk.input.reset(new char[inputBytes]);
        std::memset(chunk.input.get(), 0, inputBytes);
        chunk.checkpoints.resize(checkpointRoom);
    }
    for (int i = 0; i < plan_.workers; ++i) {
        outputBuffers_.emplace_back(new char[plan_.outputCapacity]);
        std::memset(outputBuffers_.back().get(), 0, plan_.outputCapacity);
        outputs_.emplace_back(new OutputStream(outputBuffers_.back().get(), plan_.outputCapacity));
    }
    carry_.reset(new char[plan_.lineLimit]);
}

ParallelScan::~ParallelScan() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    workReady_.notify_all();
    for (std::size_t i = 0; i < chunkCount_; ++i) chunks_[i].turn.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

bool ParallelScan::startWorkers() {
    for (int i = 0; i < plan_.workers; ++i) {
        try {
            OutputStream* output = outputs_[static_cast<std::size_t>(i)].get();
            threads_.emplace_back([this, output] { workerLoop(*output); });
        } catch (const std::system_error&) {
            break;  // fewer threads, or none: still a correct conversion
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    return !threads_.empty();
}

void ParallelScan::workerLoop(OutputStream& output) {
    ScannerEngine engine(sink_);
    for (;;) {
        std::size_t sequence;
        {
            std::unique_lock<std::mutex> guard(lock_);
            workReady_.wait(guard, [this] { return stopping_ || claimed_ < submitted_; });
            if (stopping_) return;
            sequence = claimed_++;
        }
        Chunk& chunk = chunkAt(sequence);
        convertGuess(chunk, engine, output);
        StartCondition condition;
        {
            std::unique_lock<std::mutex> guard(lock_);
            chunk.turn.wait(guard, [this, sequence] { return stopping_ || committed_ == sequence; });
            if (stopping_) return;
            condition = condition_;
        }
        outputStream = output_;
        ScanStatus status = commit(chunk, engine, condition);
        adjustChunkSize(chunk);
        outputStream = nullptr;
        bool wakeReader;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (status != ScanStatus::done) {
                failure_ = status;
                stopping_ = true;
            }
            condition_ = condition;
            committed_.fetch_add(1, std::memory_order_release);
            wakeReader = readerWaiting_;
        }
        if (status != ScanStatus::done) {
            workReady_.notify_all();
            for (std::size_t i = 0; i < chunkCount_; ++i) chunks_[i].turn.notify_all();
        } else {
            chunkAt(sequence + 1).turn.notify_one();
        }
        if (wakeReader || status != ScanStatus::done) chunkWritten_.notify_one();
    }
}

void ParallelScan::convertGuess(Chunk& chunk, ScannerEngine& engine, OutputStream& out) {
    chunk.output = &out;
    out.clear();
    outputStream = &out;
    const ScannerEngine::Span span = spanOf(chunk);
    const char* begin = span.begin;
    const char* end = span.end;
    StartCondition condition = INITIAL;
    std::size_t count = 0;
    chunk.checkpoints[count++] = {0, INITIAL, 0};
    const char* p = begin;
    const std::size_t gap = plan_.checkpointGap;
    for (;;) {
        const char* stop = end;
        if (static_cast<std::size_t>(end - p) > gap) {
            const char* from = p + gap - 1;
            const void* lineFeed = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
            if (lineFeed != nullptr) stop = static_cast<const char*>(lineFeed) + 1;
        }
        ScanStatus status = engine.convert(span, p, stop, condition);
        if (out.overflowed()) {
            chunk.outcome = Outcome::overflow;
            chunk.outputEnd = chunk.checkpoints[count - 1].output;
            break;
        }
        if (status != ScanStatus::done) {
            chunk.outcome = Outcome::failed;
            chunk.status = status;
            chunk.outputEnd = out.size();
            break;
        }
        if (p == end) {
            chunk.outcome = Outcome::complete;
            chunk.endCondition = condition;
            chunk.outputEnd = out.size();
            break;
        }
        chunk.checkpoints[count++] = {static_cast<std::size_t>(p - begin), condition, out.size()};
    }
    chunk.checkpointCount = count;
    outputStream = nullptr;
}

// The next chunk: whole lines of cleaned input, or the rest of the input. It is read in
// steps that never let the line still open grow beyond the line limit, so what is
// carried over to the next chunk, or put back for one engine, always fits.
ParallelScan::Fill ParallelScan::fill(Chunk& chunk) {
    char* buffer = chunk.input.get();
    std::memcpy(buffer, carry_.get(), carrySize_);
    std::size_t have = carrySize_;
    std::size_t lineStart = 0;  // after the last line feed in the chunk; the carry has none
    const std::size_t want = std::min(wanted_.load(std::memory_order_relaxed), capacity_);
    chunk.base = nextBase_;
    chunk.last = false;
    chunk.failing = false;
    for (;;) {
        std::size_t open = have - lineStart;
        if (open == plan_.lineLimit) {
            if (lineStart == 0) {
                chunk.size = have;
                return Fill::tooLong;
            }
            break;
        }
        if (have >= want && lineStart > 0) break;
        // Past the size wanted, a chunk still needs one whole line.
        std::size_t target = have < want ? want : capacity_;
        std::size_t step = std::min(target - have, plan_.lineLimit - open);
        std::size_t got = input_.read(buffer + have, step);
        if (const void* lineFeed = memrchr(buffer + have, '\n', got))
            lineStart = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - buffer) + 1;
        have += got;
        if (input_.exhausted()) {
            chunk.size = have;
            chunk.last = true;
            chunk.failing = input_.failed();
            carrySize_ = 0;
            inputDone_ = true;
            nextBase_ += chunk.size;
            return Fill::chunk;
        }
    }
    chunk.size = lineStart;
    carrySize_ = have - lineStart;
    std::memcpy(carry_.get(), buffer + lineStart, carrySize_);
    nextBase_ += chunk.size;
    return Fill::chunk;
}

// Smaller chunks where the output grows much, so that it keeps fitting.
void ParallelScan::adjustChunkSize(const Chunk& chunk) {
    if (chunk.outcome == Outcome::overflow) {
        expansion_ *= 2;
    } else if (chunk.size > 0) {
        double ratio = static_cast<double>(chunk.outputEnd) / static_cast<double>(chunk.size);
        expansion_ = std::max(ratio, expansion_ * 0.9);
    }
    double fits = static_cast<double>(plan_.outputCapacity) / (expansion_ * 1.25);
    std::size_t floor = std::max<std::size_t>(1, plan_.chunkSize / 32);
    std::size_t wanted = fits >= static_cast<double>(plan_.chunkSize) ? plan_.chunkSize
                                                                      : std::max(floor, static_cast<std::size_t>(fits));
    wanted_.store(wanted, std::memory_order_relaxed);
}

ScanStatus ParallelScan::finishAlone(Chunk& chunk, ScannerEngine& engine, std::size_t from, StartCondition& condition) {
    const ScannerEngine::Span span = spanOf(chunk);
    const char* p = span.begin + from;
    return engine.convert(span, p, span.end, condition);
}

// Writes a converted chunk from `condition`, the true condition of its start, and
// leaves there the condition at its end.
ScanStatus ParallelScan::commit(Chunk& chunk, ScannerEngine& engine, StartCondition& condition) {
    const ScannerEngine::Span span = spanOf(chunk);
    const char* begin = span.begin;
    const Checkpoint* checkpoints = chunk.checkpoints.data();
    std::size_t count = chunk.checkpointCount;
    std::size_t agreed = 0;
    if (checkpoints[0].condition != condition) {
        const char* p = begin;
        for (agreed = 1; agreed < count; ++agreed) {
            ScanStatus status = engine.convert(span, p, begin + checkpoints[agreed].offset, condition);
            if (status != ScanStatus::done) return status;
            if (condition == checkpoints[agreed].condition) break;
        }
        if (agreed == count) return finishAlone(chunk, engine, static_cast<std::size_t>(p - begin), condition);
    }
    taken_.fetch_add(1, std::memory_order_relaxed);
    const char* output = chunk.output->data();
    std::size_t from = checkpoints[agreed].output;
    if (chunk.outputEnd > from) outputStream->writeCollected(output + from, chunk.outputEnd - from);
    switch (chunk.outcome) {
        case Outcome::complete: condition = chunk.endCondition; return ScanStatus::done;
        case Outcome::failed: return chunk.status;
        case Outcome::overflow: break;
    }
    const Checkpoint& resume = checkpoints[count - 1];
    condition = resume.condition;
    return finishAlone(chunk, engine, resume.offset, condition);
}

// Waits until `count` chunks are written; false if the conversion failed.
bool ParallelScan::waitForCommitted(std::size_t count) {
    std::unique_lock<std::mutex> guard(lock_);
    readerWaiting_ = true;
    chunkWritten_.wait(guard, [this, count] { return stopping_ || committed_ >= count; });
    readerWaiting_ = false;
    return failure_ == ScanStatus::done;
}

ScanStatus ParallelScan::run() {
    output_->flush();
    while (!inputDone_) {
        // A chunk is free again once the one converted before it in its place is written.
        if (submitted_ >= chunkCount_ && !waitForCommitted(submitted_ - chunkCount_ + 1)) return failure_;
        Chunk& chunk = chunkAt(submitted_);
        if (fill(chunk) == Fill::tooLong) {
            // Let the chunks before it be written, then go on with one engine.
            if (!waitForCommitted(submitted_)) return failure_;
            input_.unread(chunk.input.get(), chunk.size);
            return scanStream(sink_, input_, chunk.base, condition_);
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++submitted_;
        }
        workReady_.notify_one();
    }
    waitForCommitted(submitted_);
    return failure_;
}
}  // namespace

namespace {

// While it stands, memory that cannot be had is a bad_alloc to catch, not the end of the
// process the program's own handler makes of it.
class RefusalThrows {
public:
    RefusalThrows() : handler_(std::set_new_handler(nullptr)) {}
    ~RefusalThrows() { std::set_new_handler(handler_); }
    RefusalThrows(const RefusalThrows&) = delete;
    RefusalThrows& operator=(const RefusalThrows&) = delete;

private:
    std::new_handler handler_;
};

}  // namespace

ScanStatus runParallel(const PieceSink& sink, TextInput& input, const ParallelPlan& plan, ParallelStats* stats) {
    // Workers are a help, not a need: when their buffers or their threads cannot be had
    // (a limit on the address space, say), the input is converted on this thread alone,
    // with the little memory that takes, and nobody is told.
    std::unique_ptr<ParallelScan> scan;
    {
        RefusalThrows refusal;
        try {
            scan.reset(new ParallelScan(sink, input, plan));
            if (!scan->startWorkers()) scan.reset();
        } catch (const std::bad_alloc&) {
            scan.reset();
        }
    }
    if (scan == nullptr) {
        if (stats != nullptr) *stats = ParallelStats();
        return scanStream(sink, input);
    }
    ScanStatus status = scan->run();
    if (stats != nullptr) *stats = scan->stats();
    return status;
}
