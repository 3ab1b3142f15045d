#include "driver/run.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/conversion.h"
#include "driver/options.h"
#include "emit/document_frame.h"
#include "emit/emitter_set.h"
#include "emit/modern_document.h"
#include "scanner/scanner_engine.h"
#include "support/exit_status.h"
#include "support/memory.h"
#include "support/messages.h"
#include "support/output_stream.h"
#include "support/settings.h"
#include "tags/tags_reader.h"

namespace {

// A process started with 0, 1 or 2 closed would hand that number to the next file it
// opens, and the messages or the HTML would land in the wrong file. Returns whether
// standard output was closed: HTML meant for it cannot be delivered.
bool reopenClosedStandardDescriptors() {
    bool stdoutClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == 1) stdoutClosed = true;
        int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    return stdoutClosed;
}

bool is(const char* arg, const char* word) { return std::strcmp(arg, word) == 0; }

// Whether the run writes what "-modern" does: its pages (options are looked at from the
// third argument on), or its stylesheet alone.
bool wantsModern(int argc, char** argv) {
    if (argc == 2 && is(argv[1], "-css")) return true;
    for (int i = 3; i < argc; ++i)
        if (is(argv[i], "-modern")) return true;
    return false;
}

// "-" as the input names standard input, as the output standard output.
bool isStandardStream(const char* name) { return is(name, "-"); }

const char* outputLabel(const char* outputName) { return outputName != nullptr ? outputName : "standard output"; }

// The name is the user's: written as typed, but with control bytes made visible.
int reportWriteError(const char* outputName) {
    message("Error in writing ");
    messageEchoLine(outputLabel(outputName));
    return kExitFileError;
}

int reportCreateError(const char* outputName) {
    message("Error in creating ");
    messageEchoLine(outputLabel(outputName));
    return kExitFileError;
}

void writeVersion(OutputStream& out) {
    out.write(versionText);
    out.put('\n');
}

// What "--help" and "--version" ask for goes to standard output, and its delivery is
// checked like the HTML's.
int answer(void (*write)(OutputStream&), bool stdoutClosed) {
    OutputStream out(1);
    if (stdoutClosed) out.markFailed(EBADF);
    write(out);
    out.flush();
    return out.failed() ? reportWriteError(nullptr) : kExitOk;
}

// Standard input is reopened on the named file; anything that is not readable as a
// file, a directory included, cannot be opened.
bool openInput(const char* name) {
    int fd = ::open(name, O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (fd != 0) {
        if (::dup2(fd, 0) < 0) {
            ::close(fd);
            return false;
        }
        ::close(fd);
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool sameFile(int fd, const struct stat& st) {
    struct stat other;
    return ::fstat(fd, &other) == 0 && sameFile(other, st);
}

// Standard output appended to or opened on the input file ("A.java >> A.java",
// "1<>A.java") would feed the run its own output, or overwrite the source. Only a
// regular file can be both; /dev/null on both sides is no conflict.
bool standardOutputIsInput() {
    struct stat in, out;
    return ::fstat(0, &in) == 0 && ::fstat(1, &out) == 0 && S_ISREG(in.st_mode) && S_ISREG(out.st_mode) &&
           sameFile(in, out);
}

bool writable(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

// The named output's descriptor, or -1 when it cannot be created or is the input.
// Truncating must never destroy the input it is about to be made from, even when the
// name is swapped for it meanwhile: the file actually opened is compared, and only then
// truncated. The file standard output already is (/dev/stdout, say) is written through
// standard output as it stands, neither truncated nor rewound. An empty file is left
// as it is: on ext4 a truncation marks the file to have all its data pushed to disk when
// it is closed (for programs that rewrite a file in place), and a new output would then
// wait at its close for the allocation of every block, a fifth of a large run.
int openOutput(const char* name) {
    int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0664);
    if (fd < 0) return -1;
    struct stat st;
    int use = fd;
    if (::fstat(fd, &st) != 0 || sameFile(0, st)) {
        use = -1;
    } else if (sameFile(1, st) && writable(1)) {
        use = 1;
    } else if (S_ISREG(st.st_mode) && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
        use = -1;
    }
    if (use != fd) ::close(fd);
    return use;
}

// Whether the HTML lands in the file the messages go to (one terminal, log or pipe).
bool sharesMessageFile(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && sameFile(2, st);
}

char* copyText(const char* text) {
    std::size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

bool outputDelivered() {
    outputStream->flush();
    return !outputStream->failed();
}

// All written and, for a file of its own, closed (where a remote file system reports).
bool outputFinished(int fd) { return outputDelivered() && (fd == 1 || ::close(fd) == 0); }

// "-css" alone: the stylesheet of -modern pages on standard output, for pages that embed
// fragments. Its colours come from the tags file, read silently: the stylesheet is
// the whole answer.
int writeStylesheetOnly(bool stdoutClosed) {
    {
        QuietMessages quiet;
        useTagsMode(TagsMode::modern);
        loadTags();
    }
    createEmitters();
    outputStream = new OutputStream(1);
    if (stdoutClosed) outputStream->markFailed(EBADF);
    writeModernStylesheet();
    return outputDelivered() ? kExitOk : reportWriteError(nullptr);
}

}  // namespace

int runQuillmark(int argc, char** argv) {
    installNewHandler();
    // A file-size limit then fails the write (EFBIG), which is reported like any other.
    std::signal(SIGXFSZ, SIG_IGN);
    bool stdoutClosed = reopenClosedStandardDescriptors();
    int args = argc - 1;

    // The answers that are their own output come without the banner.
    LoneRequest lone = args == 1 ? loneRequest(argv[1]) : LoneRequest::none;
    if (lone == LoneRequest::help) return answer(writeHelp, stdoutClosed);
    if (lone == LoneRequest::version) return answer(writeVersion, stdoutClosed);
    if (lone == LoneRequest::stylesheet) return writeStylesheetOnly(stdoutClosed);

    messageLine(versionText);
    if (lone == LoneRequest::shortUsage) {
        message(kShortUsage);
        return kExitOk;
    }

    // The tags name the kinds of the run's mode: "-modern" knows more of them.
    if (wantsModern(argc, argv)) useTagsMode(TagsMode::modern);
    loadTags();
    createEmitters();

    if (args >= 1 && !isStandardStream(argv[1])) {
        if (!openInput(argv[1])) {
            message("\n\n");
            message("Error opening ");
            messageEchoLine(argv[1]);
            return kExitFileError;
        }
        inputFileName = copyText(argv[1]);
    }

    const char* outputName = nullptr;
    int outputFd = 1;
    if (args >= 2 && !isStandardStream(argv[2])) {
        outputName = argv[2];
        outputFd = openOutput(outputName);
        if (outputFd < 0) return reportCreateError(outputName);
    } else if (standardOutputIsInput()) {
        return reportCreateError(nullptr);
    }
    outputStream = new OutputStream(outputFd);
    if (outputName == nullptr && stdoutClosed) outputStream->markFailed(EBADF);
    outputStream->flushLines = ::isatty(outputFd) == 1 || ::isatty(0) == 1;

    RunOptions options;
    for (int i = 3; i < argc; ++i) applyOption(options, argv[i]);
    bool document = options.document;
    const Conversion* conversion = options.conversion;

    if (document) conversion->writeHead();
    message("translating Java code... ");
    conversion->writeFragment();
    // "done !" is said of a finished output, so the foot goes out first; only where the
    // messages share the HTML's file does the foot keep its place after them.
    bool footAfterDone = document && sharesMessageFile(outputFd);
    if (footAfterDone) {
        if (!outputDelivered()) return reportWriteError(outputName);
        messageLine("done !");
    }
    if (document) conversion->writeFoot();
    if (!outputFinished(outputFd)) return reportWriteError(outputName);
    if (!footAfterDone) messageLine("done !");
    return kExitOk;
}
