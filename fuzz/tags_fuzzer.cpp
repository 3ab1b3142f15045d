// libFuzzer target for the tags-file reader: the bytes are the file, read from a memory
// stream by readTags. The messages the reader writes on standard error are caught and
// compared, with the table it returns, against a small reference reader that works on
// the whole text at once.
//
// The reader frees the rows of a faulty file itself; the target frees the table it is
// given after each input, so the leak check watches the reader too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "tags/tag_table.h"
#include "tags/tags_reader.h"

extern "C" void __sanitizer_set_report_fd(void* fd);

namespace {

int originalStderr = -1;  // where sanitizer reports and our own faults go
int messageFile = -1;     // catches what the reader writes on fd 2

[[noreturn]] void fault(const char* what, const std::string& input, const std::string& a = "",
                        const std::string& b = "") {
    dprintf(originalStderr, "\ntags reader invariant broken: %s\ninput (%zu bytes)\n", what, input.size());
    if (!a.empty() || !b.empty()) {
        dprintf(originalStderr, "expected:\n%s\n--- got:\n%s\n", a.c_str(), b.c_str());
    }
    std::abort();
}

bool isTagSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

struct Row {
    std::string kind;
    const char* colour;
    int options;
};

// The reader, written again from its rules: words, tokens with the two owed flags, the
// grammar with its echo and its error report.
struct Reference {
    explicit Reference(const std::string& text) : text_(text) {}

    bool parse() {
        Tok t = next();
        if (t.token != KIND) return error();
        for (;;) {
            std::string kind = t.word;
            Tok c = next();
            if (c.token != COLOUR) return error();
            echo += kind + " " + c.word;
            int options = 0;
            t = next();
            for (;;) {
                if (t.token == BOLD) {
                    echo += " - bold";
                    options |= bold;
                    t = next();
                } else if (t.token == ITALICS) {
                    echo += " - italics";
                    options |= italics;
                    t = next();
                } else if (t.token == UNDERLINE) {
                    echo += " - underline";
                    options |= underline;
                    t = next();
                } else echo += " (no options) ";
                if (t.token == COMMA) {
                    t = next();
                    continue;
                }
                if (t.token == SEMICOLON) break;
                return error();
            }
            rows.push_back({kind, findColour(c.word.c_str())->value, options});
            echo += "\n";
            t = next();
            if (t.token == KIND) continue;
            if (t.token == END) return true;
            return error();
        }
    }

    std::string echo;
    std::vector<Row> rows;
    int semicolons = 0;

private:
    struct Tok {
        TagToken token;
        std::string word;
    };

    bool error() {
        echo += "*** parse error on option # " + std::to_string(semicolons) + "\nUsing default tags...\n";
        return false;
    }

    std::string word() {
        while (pos_ < text_.size() && isTagSpace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        std::size_t from = pos_;
        while (pos_ < text_.size() && !isTagSpace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        std::string w = text_.substr(from, pos_ - from).substr(0, kWordBufferSize - 1);  // cut to 255
        return w.substr(0, w.find('\0'));  // a text ends at its first zero byte
    }

    Tok next() {
        if (comma_) {
            comma_ = false;
            return {COMMA, ""};
        }
        if (semicolon_) {
            semicolon_ = false;
            ++semicolons;
            return {SEMICOLON, ""};
        }
        std::string w = word();
        bool flagged = w.size() >= 2 && (w[1] == ',' || w[1] == ';');
        if (flagged) (w[1] == ',' ? comma_ : semicolon_) = true;
        if (w.size() == 1 || flagged) {
            switch (w[0]) {
                case 'b': return {BOLD, ""};
                case 'i': return {ITALICS, ""};
                case 'u': return {UNDERLINE, ""};
                case ',': return {COMMA, ""};
                case ';': ++semicolons; return {SEMICOLON, ""};
                default: return {END, ""};
            }
        }
        if (w.empty()) return {END, ""};
        for (const char* kind : {"keyword", "type", "string", "comment", "number"})
            if (w == kind) return {KIND, w};
        if (findColour(w.c_str()) != nullptr) return {COLOUR, w};
        return {END, ""};
    }

    const std::string& text_;
    std::size_t pos_ = 0;
    bool comma_ = false;
    bool semicolon_ = false;
};

std::string takeMessages() {
    std::string text;
    off_t size = ::lseek(messageFile, 0, SEEK_CUR);
    text.resize(static_cast<std::size_t>(size));
    if (size > 0 && ::pread(messageFile, &text[0], text.size(), 0) != size) text.clear();
    ::lseek(messageFile, 0, SEEK_SET);
    if (::ftruncate(messageFile, 0) != 0) std::abort();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    originalStderr = ::dup(2);
    static int reportFd = originalStderr;
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(reportFd)));
    messageFile = ::memfd_create("tags-messages", 0);
    if (originalStderr < 0 || messageFile < 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Reference reference(input);
    const bool expectedOk = reference.parse();

    // fmemopen refuses an empty buffer; a file of nothing is the same as /dev/null.
    std::FILE* file = size > 0 ? ::fmemopen(const_cast<std::uint8_t*>(data), size, "r") : std::fopen("/dev/null", "r");
    if (file == nullptr) std::abort();

    ::dup2(messageFile, 2);
    TagList* table = readTags(file);
    ::dup2(originalStderr, 2);
    std::fclose(file);
    const bool ok = table != nullptr;
    const std::string messages = takeMessages();

    if (ok != expectedOk)
        fault(ok ? "accepted a faulty file" : "rejected a good file", input, reference.echo, messages);
    if (messages != reference.echo) fault("the echo differs", input, reference.echo, messages);
    if (optionCount != reference.semicolons) fault("the semicolon count differs", input);
    if (tagTable != nullptr) fault("reading a file installed its table", input);
    if (!ok) return 0;
    std::size_t i = 0;
    for (ListNode<TagEntry*>* node = table->head->next; node != nullptr; node = node->next, ++i) {
        const TagEntry* entry = node->element;
        if (i >= reference.rows.size()) fault("more rows than definitions", input);
        const Row& want = reference.rows[i];
        if (want.kind != entry->name || want.colour != entry->colour || want.options != entry->options)
            fault("a row differs from its definition", input);
    }
    if (i != reference.rows.size() || table->count != static_cast<int>(i)) fault("rows are missing", input);
    destroyTagList(table);
    return 0;
}
