// libFuzzer target for the Java scanner, run through the real text-mode layer and refill
// path with the HTML collected in memory.
//
// Input layout: four header bytes, then the Java text.
//   [0] bits 0-1 tab width (-1, 0, 1, 4); bits 2-3 tag table; bit 4 interactive reads for
//       the second run; bit 5 a read error injected into a third run; bits 6-7 a plan
//       for converting in chunks on worker threads (0: none)
//   [1] size of the reads the byte source delivers
//   [2] how often the Java text is repeated (reaches the refill and token limits from
//       short inputs)
//   [3] where the injected read error happens, as a fraction of the input
//
// What is checked, for every input:
//   - the whole input and the same input in the chosen reads give the same HTML and the
//     same status (line-by-line reads have other piece ends, so there only the HTML of
//     two finished runs is compared);
//   - a slow reference scanner that shares nothing with the engine but the word tables
//     gives the same HTML and status;
//   - the HTML is the cleaned input with "<" and ">" escaped and tabs expanded, plus the
//     decoration tags of the installed table and nothing else: every '<' in it starts
//     one of those tags;
//   - a run ended by a read error reports it (or the token limit) and has written a
//     prefix of what the whole run wrote;
//   - converting in small chunks on worker threads gives exactly what one engine does,
//     with or without the injected read error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "emit/emitter_set.h"
#include "scanner/naive_model.h"
#include "scanner/scanner_engine.h"
#include "support/scan_string.h"
#include "support/settings.h"
#include "tags/tag_table.h"

namespace {

// Never destroyed, like the program's own emitters and tables (a leak check at exit
// must still find them reachable).
std::vector<const PieceSink*>& emitterSets = *new std::vector<const PieceSink*>;
std::vector<TagList*>& tables = *new std::vector<TagList*>;
const int tabChoices[] = {-1, 0, 1, 4};
const std::size_t chunkChoices[] = {1, 2, 3, 5, 7, 64, 1000, 8191, 8192, 8193, 16383, 1 << 20};
const int repeatChoices[] = {1, 1, 1, 1, 2, 3, 50, 400, 3000};
constexpr std::size_t kMaxInput = 96 * 1024;
// The reference scanner is slow on long lines; beyond this the other checks still run.
constexpr std::size_t kReferenceLimit = 24 * 1024;

[[noreturn]] void fault(const char* what, const std::string& a = "", const std::string& b = "") {
    std::fprintf(stderr, "\nscanner invariant broken: %s\n", what);
    auto show = [](const char* label, const std::string& s) {
        std::size_t n = s.size() < 400 ? s.size() : 400;
        std::fprintf(stderr, "%s (%zu bytes): ", label, s.size());
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 32 && c < 127) std::fputc(c, stderr);
            else std::fprintf(stderr, "\\x%02x", c);
        }
        std::fputc('\n', stderr);
    };
    if (!a.empty() || !b.empty()) {
        // Show where they part.
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        std::fprintf(stderr, "first difference at byte %zu\n", i);
        std::size_t from = i > 80 ? i - 80 : 0;
        show("first ", a.substr(from));
        show("second", b.substr(from));
    }
    std::abort();
}

const PieceSink* buildSet(TagList* table) {
    tables.push_back(table);
    return &buildEmitters(table);
}

TagEntry* row(const char* kind, const char* colourName, int options) {
    auto* entry = new TagEntry(kind, colourName ? findColour(colourName)->value : nullptr);
    entry->options = options;
    return entry;
}

// The decoration tags any of the tables can write.
bool startsTag(const std::string& html, std::size_t at, std::size_t& length) {
    static const char* const fixed[] = {"</font>", "<b>", "</b>", "<i>", "</i>", "<u>", "</u>"};
    for (const char* tag : fixed) {
        std::size_t n = std::strlen(tag);
        if (html.compare(at, n, tag) == 0) {
            length = n;
            return true;
        }
    }
    static const char font[] = "<font color=";
    if (html.compare(at, sizeof font - 1, font) == 0) {
        for (int i = 0; i < kColourNameCount; ++i) {
            std::string value = colourNames[i].value;
            if (html.compare(at + sizeof font - 1, value.size() + 1, value + ">") == 0) {
                length = sizeof font - 1 + value.size() + 1;
                return true;
            }
        }
    }
    return false;
}

std::string withoutTags(const std::string& html) {
    std::string text;
    for (std::size_t i = 0; i < html.size();) {
        std::size_t n = 0;
        if (html[i] == '<') {
            if (!startsTag(html, i, n)) fault("a '<' in the HTML that starts no decoration tag", html.substr(i));
            i += n;
            continue;
        }
        text += html[i++];
    }
    return text;
}

// The text the HTML must carry once its tags are removed.
std::string expectedText(const std::string& cleaned, int tabs) {
    std::string text;
    for (char c : cleaned) {
        switch (c) {
            case '\0': break;
            case '<': text += "&lt;"; break;
            case '>': text += "&gt;"; break;
            case '\t':
                if (tabs == 0) text += '\t';
                else if (tabs > 0) text.append(static_cast<std::size_t>(tabs), ' ');
                break;
            default: text += c; break;
        }
    }
    return text;
}

using Run = ScanResult;

Run scan(const std::string& input, std::size_t chunk, bool interactive, long failAfter) {
    ScanOptions options;
    options.tabs = tabWidth;
    options.readSize = chunk;
    options.interactive = interactive;
    options.failAfter = failAfter;
    return scanString(Scanner::engine, input, options);
}

Run scanInChunks(const std::string& input, std::size_t chunk, long failAfter, int choice) {
    ScanOptions options;
    options.tabs = tabWidth;
    options.readSize = chunk;
    options.failAfter = failAfter;
    options.plan = smallPlan(choice - 1);
    return scanString(Scanner::chunked, input, options);
}

Run reference(const std::string& input) {
    ScanOptions options;
    options.tabs = tabWidth;
    return scanString(Scanner::model, input, options);
}

void checkShape(const Run& run, const std::string& cleaned, int tabs) {
    if (run.status != ScanStatus::done && run.status != ScanStatus::tokenTooLarge)
        fault("an input held in memory ended with a read or memory failure");
    if (run.status == ScanStatus::tokenTooLarge && cleaned.size() < static_cast<std::size_t>(YYLMAX - 1))
        fault("the token limit was reported for an input shorter than the limit");
    std::string text = withoutTags(run.html);
    std::string expected = expectedText(cleaned, tabs);
    if (run.status == ScanStatus::done ? text != expected : expected.compare(0, text.size(), text) != 0)
        fault("the HTML without its tags is not the escaped input", expected, text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // 0: the built-in defaults; 1: every kind with a different mix of options;
    // 2: one kind, styled but without colour, the others undecorated; 3: no rows at all.
    emitterSets.push_back(buildSet(defaultTagList()));
    auto* mixed = new TagList;
    mixed->append(row("keyword", "blue", bold));
    mixed->append(row("comment", "brown", italics | underline));
    mixed->append(row("string", "red", bold | italics | underline));
    mixed->append(row("type", "green", underline));
    mixed->append(row("number", "brightorange", bold | italics));
    emitterSets.push_back(buildSet(mixed));
    auto* single = new TagList;
    single->append(row("comment", nullptr, bold | underline));
    single->append(row("comment", "red", 0));  // never found: the first row wins
    emitterSets.push_back(buildSet(single));
    emitterSets.push_back(buildSet(new TagList));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int tabs = tabChoices[data[0] & 3];
    const PieceSink& set = *emitterSets[(data[0] >> 2) & 3];
    const bool interactive = (data[0] & 0x10) != 0;
    const bool injectFailure = (data[0] & 0x20) != 0;
    const std::size_t chunk = chunkChoices[data[1] % (sizeof chunkChoices / sizeof chunkChoices[0])];
    const int repeat = repeatChoices[data[2] % (sizeof repeatChoices / sizeof repeatChoices[0])];
    const unsigned failFraction = data[3];
    const int planChoice = data[0] >> 6;

    std::string body(reinterpret_cast<const char*>(data) + 4, size - 4);
    std::string input;
    for (int i = 0; i < repeat && input.size() + body.size() <= kMaxInput; ++i) input += body;
    if (input.empty()) input = body;

    tabWidth = tabs;
    useEmitters(set);
    const std::string cleaned = naive::cleanInput(input);

    Run whole = scan(input, 1 << 20, false, -1);
    checkShape(whole, cleaned, tabs);

    Run pieces = scan(input, chunk, interactive, -1);
    checkShape(pieces, cleaned, tabs);
    if (!interactive) {
        if (pieces.status != whole.status) fault("the status depends on the size of the reads");
        if (pieces.html != whole.html) fault("the HTML depends on the size of the reads", whole.html, pieces.html);
    } else if (pieces.status == ScanStatus::done && whole.status == ScanStatus::done) {
        // Line-by-line reads put the piece ends elsewhere, which only the token limit
        // can notice.
        if (pieces.html != whole.html) fault("line-by-line reads changed the HTML", whole.html, pieces.html);
    }

    if (cleaned.size() <= kReferenceLimit) {
        Run model = reference(input);
        if (model.status != whole.status) fault("the reference scanner ends with another status");
        if (model.html != whole.html) fault("the reference scanner writes other HTML", model.html, whole.html);
    }

    if (planChoice != 0) {
        Run chunked = scanInChunks(input, chunk, -1, planChoice);
        if (chunked.status != whole.status) fault("worker threads changed the status");
        if (chunked.html != whole.html) fault("worker threads changed the HTML", whole.html, chunked.html);
    }

    if (injectFailure) {
        // Before the first byte 26: nothing after it is ever read.
        std::size_t end = std::min(input.find('\x1a'), input.size());
        long failAfter = static_cast<long>(end * failFraction / 256);
        Run failed = scan(input, chunk, false, failAfter);
        if (planChoice != 0) {
            Run chunked = scanInChunks(input, chunk, failAfter, planChoice);
            if (chunked.status != failed.status) fault("worker threads changed the status after a read error");
            if (chunked.html != failed.html)
                fault("worker threads changed the HTML before a read error", failed.html, chunked.html);
        }
        if (failed.status != ScanStatus::inputFailed && failed.status != ScanStatus::tokenTooLarge)
            fault("a failing read was not reported");
        if (whole.html.compare(0, failed.html.size(), failed.html) != 0 || failed.html.size() > whole.html.size())
            fault("a run ended by a read error wrote what the whole run did not", whole.html, failed.html);
    }
    return 0;
}
