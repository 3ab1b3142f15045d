// The spans the -modern lexer finds in Java files, in the format of JavacSpans.java, so
// they can be compared with the Java compiler's own tokenizer:
//   modern_spans FILE                 one line per token: KIND START END
//   modern_spans --files-from LIST    for each file named in LIST (one a line) a line
//                                     "file PATH", then its tokens
//   --chunk N (first)                 the lexer reads at most N bytes at a time, so the
//                                     same files show that read sizes change no span
// KIND is keyword, type, string, comment, number or identifier; START and END are byte
// offsets into the file, END exclusive. A token that goes on over line ends is one span.
//
// Beside the spans, every file is checked against what the lexer promises its consumer
// (the checks of TokenRecorder): the spans of each block follow one another without gap,
// the blocks too, and together they are the file's bytes; no span but a line end holds a
// line terminator and a line end is a whole one; a span that goes on with a token follows
// one of its kind. A broken promise is reported on standard error with the file and the
// status is 1; a file that cannot be read gives status 2.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "scanner/modern_lexer.h"
#include "scanner/token_recorder.h"
#include "support/text_input.h"

namespace {

const char* kindName(TokenKind kind) { return kind == TokenKind::identifier ? "identifier" : kindInfo(kind).name; }

/// The tokens of a scan as KIND START END lines, from the record of its spans.
void writeTokens(const TokenRecorder& record, std::string& out) {
    std::size_t at = 0, start = 0;
    TokenKind kind = TokenKind::plain;
    for (const TokenEvent& e : record.events) {
        if (e.type == TokenEvent::Type::open) {
            kind = e.kind;
            start = at;
        } else if (e.type == TokenEvent::Type::close) {
            char line[96];
            int n = std::snprintf(line, sizeof line, "%s %zu %zu\n", kindName(kind), start, at);
            out.append(line, static_cast<std::size_t>(n));
        }
        at += e.bytes.size();
    }
}

/// Hands the lexer at most `limit` bytes per read, to put block ends everywhere.
class ChunkedSource : public ByteSource {
public:
    ChunkedSource(ByteSource& inner, std::size_t limit) : inner_(inner), limit_(limit) {}
    long read(char* buffer, std::size_t size) override { return inner_.read(buffer, size < limit_ ? size : limit_); }

private:
    ByteSource& inner_;
    std::size_t limit_;
};

bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

/// 0 when the file's spans were written and every promise held, 1 when one broke,
/// 2 when the file could not be read.
int spansOf(const std::string& path, bool header, std::size_t chunk, std::string& out) {
    std::string bytes;
    if (!readFile(path, bytes)) {
        std::fprintf(stderr, "modern_spans: cannot read %s\n", path.c_str());
        return 2;
    }
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        std::fprintf(stderr, "modern_spans: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
        return 2;
    }
    if (header) out += "file " + path + "\n";
    // The lexer reads the file itself, as the program does, in the blocks the file gives.
    FdSource file(fd);
    ChunkedSource chunked(file, chunk);
    ByteSource& source = chunk ? static_cast<ByteSource&>(chunked) : file;
    TokenRecorder record;
    ScanStatus status = scanModern(source, record);
    ::close(fd);
    record.finish();
    const char* broken = !record.fault.empty()        ? record.fault.c_str()
                         : status != ScanStatus::done ? "the scan did not end as done"
                         : record.source() != bytes   ? "the bytes handed on are not the file"
                                                      : nullptr;
    if (broken != nullptr) {
        std::fprintf(stderr, "modern_spans: %s: %s\n", path.c_str(), broken);
        return 1;
    }
    writeTokens(record, out);
    return 0;
}

bool flush(std::string& out) {
    bool ok = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
    out.clear();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: modern_spans [--chunk N] FILE | modern_spans [--chunk N] --files-from LIST\n";
    std::vector<std::string> files;
    bool headers = false;
    std::size_t chunk = 0;
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--chunk") == 0) {
        char* end = nullptr;
        unsigned long n = std::strtoul(argv[arg + 1], &end, 10);
        if (n == 0 || *end != '\0') {
            std::fputs(usage, stderr);
            return 2;
        }
        chunk = n;
        arg += 2;
    }
    if (argc - arg == 1 && argv[arg][0] != '-') {
        files.emplace_back(argv[arg]);
    } else if (argc - arg == 2 && std::strcmp(argv[arg], "--files-from") == 0) {
        headers = true;
        std::ifstream list(argv[arg + 1]);
        if (!list) {
            std::fprintf(stderr, "modern_spans: cannot read %s\n", argv[arg + 1]);
            return 2;
        }
        for (std::string name; std::getline(list, name);) {
            if (!name.empty()) files.push_back(name);
        }
    } else {
        std::fputs(usage, stderr);
        return 2;
    }
    int status = 0;
    std::string out;
    for (const std::string& path : files) {
        int s = spansOf(path, headers, chunk, out);
        if (s > status) status = s;
        if (out.size() > (1u << 16) && !flush(out)) break;
    }
    if (!flush(out) || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "modern_spans: write error on standard output\n");
        return 2;
    }
    return status;
}
