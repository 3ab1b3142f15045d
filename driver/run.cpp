#include "driver/run.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "emit/document_frame.h"
#include "emit/emitter_set.h"
#include "driver/conversion.h"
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

void writeUsage() {
    messageLine("Syntax : quillmark {infile} {outfile} {-doc} {-tab=#}");
    message("  -doc   : ");
    message("create a complete html doc (with <HTML>, <BODY>...\n");
    message("  -tab=# : ");
    messageLine("substitute a tab char with # spaces");
}

bool isHelpRequest(const char* arg) { return std::strcmp(arg, "-help") == 0 || std::strcmp(arg, "?") == 0; }

// Decimal text to int the way the C library reads it (white space, sign, digits up to
// the first other character, none gives 0), except that values beyond int saturate.
int decimalValue(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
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

// Truncating the output must never destroy the input it is about to be made from.
bool isInputFile(const char* outputName) {
    struct stat in, out;
    return ::fstat(0, &in) == 0 && ::stat(outputName, &out) == 0 && in.st_dev == out.st_dev &&
           in.st_ino == out.st_ino;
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

int reportWriteError(const char* outputName) {
    message("Error in writing ");
    messageLine(outputName != nullptr ? outputName : "standard output");
    return exitFileError;
}

}  // namespace

int runQuillmark(int argc, char** argv) {
    installNewHandler();
    bool stdoutClosed = reopenClosedStandardDescriptors();
    int args = argc - 1;

    messageLine(versionText);
    if (args == 1 && isHelpRequest(argv[1])) {
        writeUsage();
        return exitOk;
    }

    loadTags();
    createEmitterSet();

    if (args >= 1) {
        if (!openInput(argv[1])) {
            message("\n\n");
            message("Error opening ");
            messageLine(argv[1]);
            return exitFileError;
        }
        inputFileName = copyText(argv[1]);
    }

    const char* outputName = nullptr;
    int outputFd = 1;
    if (args >= 2) {
        outputName = argv[2];
        outputFd = isInputFile(outputName) ? -1 : ::open(outputName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
        if (outputFd < 0) {
            message("Error in creating ");
            messageLine(outputName);
            return exitFileError;
        }
    }
    outputStream = new OutputStream(outputFd);
    if (outputName == nullptr && stdoutClosed) outputStream->markFailed(EBADF);
    outputStream->flushLines = ::isatty(outputFd) == 1 || ::isatty(0) == 1;

    bool document = false;
    for (int i = 3; i < argc; ++i) {
        const char* option = argv[i];
        if (std::strcmp(option, "-doc") == 0) {
            document = true;
        } else if (std::strncmp(option, "-tab", 4) == 0 && std::strchr(option, '=') != nullptr) {
            tabWidth = decimalValue(std::strchr(option, '=') + 1);
        } else {
            message("Warning: unknown option ");
            messageLine(option);
        }
    }

    if (document) writeDocumentHead();
    message("translating Java code... ");
    writePlainLine("<pre>");
    writePlainLine("<tt>");
    convertStandardInput();
    writePlainLine("</tt>");
    writePlainLine("</pre>");
    if (!outputDelivered()) return reportWriteError(outputName);
    messageLine("done !");
    if (document) writeDocumentFoot();
    if (!outputDelivered() || (outputName != nullptr && ::close(outputFd) != 0)) return reportWriteError(outputName);
    return exitOk;
}
