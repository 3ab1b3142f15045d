// The spans the -modern lexer finds in Java files, in the format of JavacSpans.java, so
// they can be compared with the Java compiler's own tokenizer:
//   modern_spans FILE                 one line per token: KIND START END
//   modern_spans --files-from LIST    for each file named in LIST (one a line) a line
//                                     "file PATH", then its tokens
//   --chunk N (first)                 the lexer reads at most N bytes at a time, so the
//                                     same files show that read sizes change no span
// KIND is keyword, type, string, comment or number; START and END are byte offsets into
// the file, END exclusive. A token that goes on over line ends is one span.
//
// Beside the spans, every file is checked against what the lexer promises its sink: the
// pieces and line ends, in order, are the file's bytes; pieces hold no line terminator and
// a line end is a whole one; tokens open and close in turn, none is empty, none is left
// open. A broken promise is reported on standard error with the file and offset and the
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
#include "support/text_input.h"

namespace {

const char* kindName(TokenKind kind) { return isStyled(kind) ? kindInfo(kind).name : "?"; }

/// Checks the lexer's output against the file's bytes while it writes the spans.
class CheckingSink : public TokenSink {
public:
    CheckingSink(const std::string& path, const std::string& bytes, std::string& out)
        : path_(path), bytes_(bytes), out_(out) {}

    void text(Text text) override {
        if (text.size == 0) return fail("an empty piece of text");
        for (std::size_t i = 0; i < text.size; ++i) {
            if (text.data[i] == '\n' || text.data[i] == '\r') {
                return fail("a line terminator inside a piece of text");
            }
        }
        take(text, "text");
    }

    void open(TokenKind kind) override {
        if (isOpen_) return fail("a token opened inside another");
        isOpen_ = true;
        kind_ = kind;
        start_ = at_;
    }

    void close() override {
        if (!isOpen_) return fail("a close with no open token");
        isOpen_ = false;
        if (at_ == start_) return fail("an empty token");
        char line[96];
        int n = std::snprintf(line, sizeof line, "%s %zu %zu\n", kindName(kind_), start_, at_);
        out_.append(line, static_cast<std::size_t>(n));
    }

    void lineEnd(Text terminator) override {
        std::string t(terminator.data ? terminator.data : "", terminator.size);
        if (t != "\n" && t != "\r\n" && t != "\r") return fail("a line end that is no line terminator");
        take(terminator, "line end");
        // A lone carriage return followed by a line feed would count one line twice.
        if (t == "\r" && at_ < bytes_.size() && bytes_[at_] == '\n') {
            fail("a carriage return and line feed given as two line ends");
        }
    }

    /// After the scan: everything delivered, nothing open.
    void finish(ScanStatus status) {
        if (status != ScanStatus::done) fail("the scan did not end as done");
        if (isOpen_) fail("a token left open at the end");
        if (at_ != bytes_.size()) fail("the text delivered stops before the end of the file");
    }

    bool ok() const { return ok_; }

private:
    void take(Text piece, const char* what) {
        if (at_ + piece.size > bytes_.size() || std::memcmp(piece.data, bytes_.data() + at_, piece.size) != 0) {
            std::string m = std::string("a ") + what + " that differs from the file";
            return fail(m.c_str());
        }
        at_ += piece.size;
    }

    void fail(const char* what) {
        if (ok_) {  // the first broken promise tells; later ones follow from it
            std::fprintf(stderr, "modern_spans: %s: at byte %zu: %s\n", path_.c_str(), at_, what);
        }
        ok_ = false;
    }

    const std::string& path_;
    const std::string& bytes_;
    std::string& out_;
    std::size_t at_ = 0;
    std::size_t start_ = 0;
    TokenKind kind_ = TokenKind::keyword;
    bool isOpen_ = false;
    bool ok_ = true;
};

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
    CheckingSink sink(path, bytes, out);
    ScanStatus status = scanModern(source, sink);
    ::close(fd);
    sink.finish(status);
    return sink.ok() ? 0 : 1;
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
