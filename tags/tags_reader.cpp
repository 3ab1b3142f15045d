/*
 * Turns a tags file into a table of styled kinds and installs it only when the whole parse
 * succeeds. loadTagsFrom opens the file and runs parseTags, which builds one row per definition
 * from the tokens of nextTagToken, which in turn takes its words from tagsInput through readWord.
 * The input, word buffer, pending flags and counter are shared globals, so only one parse can run
 * at a time. useTagsMode must come before parsing, and resetTagsReader before a second file.
 */
#include "tags/tags_reader.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scanner/token_stream.h"
#include "support/messages.h"
#include "tags/tag_table.h"

std::FILE* tagsInput = nullptr;
char wordBuffer[kWordBufferSize];
// Set when a word such as "b," holds two tokens: the letter is returned first, and the comma by
// the next call before more input is read.
bool pendingComma = false;
bool pendingSemicolon = false;
// Counts the semicolons returned so far, so an error message gives the number of finished
// definitions: a fault in the third one reports 2.
int optionCount = 0;

namespace {

TagsMode mode = TagsMode::defaultMode;

bool isTagSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads one white-space-delimited word. Words longer than the buffer keep their first
// 255 characters; the rest of such a word is skipped, never written anywhere.
void readWord() {
    int c;
    do c = std::getc(tagsInput);
    while (c != EOF && isTagSpace(c));
    std::size_t n = 0;
    while (c != EOF && !isTagSpace(c)) {
        if (n < kWordBufferSize - 1) wordBuffer[n++] = static_cast<char>(c);
        c = std::getc(tagsInput);
    }
    wordBuffer[n] = '\0';
}

TagToken optionToken(char first) {
    switch (first) {
        case 'b': return BOLD;
        case 'i': return ITALICS;
        case 'u': return UNDERLINE;
        case ',': return COMMA;
        case ';': ++optionCount; return SEMICOLON;
        default: return END;
    }
}

// Only a regular file is a tags file; anything else counts as absent. A FIFO would
// block the open until a writer comes, and a device such as /dev/zero never ends, so
// the open must not wait (O_NONBLOCK means nothing for the regular file kept).
std::FILE* openTagsFile(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st;
    // Testing the open descriptor rather than the path ensures that the file checked is the one
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "r");
    // Once fdopen succeeds, the stream owns the descriptor and fclose closes it; after a failure
    // it must be closed here.
    if (file == nullptr) ::close(fd);
    return file;
}

// A faulty file leaves the defaults in force; the rows read before the fault go.
bool rejectTags(TagList* list) {
    reportTagError("parse error");
    destroyTagList(list);
    return false;
}

}  // namespace

TagToken nextTagToken(const char** word) {
    if (pendingComma) {
        pendingComma = false;
        return COMMA;
    }
    if (pendingSemicolon) {
        pendingSemicolon = false;
        ++optionCount;
        return SEMICOLON;
    }
    readWord();
    bool flagged = false;
    if (wordBuffer[0] != '\0' && wordBuffer[1] == ',') pendingComma = flagged = true;
    if (wordBuffer[0] != '\0' && wordBuffer[1] == ';') pendingSemicolon = flagged = true;
    if ((wordBuffer[0] != '\0' && wordBuffer[1] == '\0') || flagged) return optionToken(wordBuffer[0]);
    if (wordBuffer[0] == '\0') return END;
    for (const KindInfo& kind : kKinds) {
        if (kind.modernOnly && mode != TagsMode::modern) continue;
        if (std::strcmp(wordBuffer, kind.name) == 0) {
            *word = kind.name;
            return KIND;
        }
    }
    if (const ColourName* colour = findColour(wordBuffer)) {
        *word = colour->name;
        return COLOUR;
    }
    return END;
}

void useTagsMode(TagsMode tagsMode) { mode = tagsMode; }

void reportTagError(const char* text) {
    message("*** ");
    message(text);
    message(" on option # ");
    messageNumber(optionCount);
    messageLine("");
    messageLine("Using default tags...");
}

bool parseTags() {
    const char* word = nullptr;
    TagList* list = nullptr;
    TagToken token = nextTagToken(&word);
    // An empty file is rejected here too, since at least one definition is required.
    if (token != KIND) return rejectTags(list);
    for (;;) {
        // token is KIND: one definition
        const char* kind = word;
        if (nextTagToken(&word) != COLOUR) return rejectTags(list);
        const char* colour = word;
        message(kind);
        message(" ");
        message(colour);
        int options = 0;
        token = nextTagToken(&word);
        // For "b, i;" the tokens are BOLD, COMMA, ITALICS, SEMICOLON, and options becomes 1 | 2 =
        // 3. Two letters without a comma between them are a fault.
        for (;;) {
            switch (token) {
                case BOLD:
                    message(" - bold");
                    options |= bold;
                    token = nextTagToken(&word);
                    break;
                case ITALICS:
                    message(" - italics");
                    options |= italics;
                    token = nextTagToken(&word);
                    break;
                case UNDERLINE:
                    message(" - underline");
                    options |= underline;
                    token = nextTagToken(&word);
                    break;
                // Takes no new token, so the checks below see the same one: a semicolon right
                // after the colour is accepted with options 0.
                default: message(" (no options) "); break;
            }
            if (token == COMMA) {
                token = nextTagToken(&word);
                continue;
            }
            if (token == SEMICOLON) break;
            return rejectTags(list);
        }
        // The lookup cannot give null, because colour is the name of a row that findColour already
        // returned in nextTagToken.
        auto* entry = new TagEntry(kind, findColour(colour)->value);
        entry->options = options;
        if (list == nullptr) list = new TagList;
        list->append(entry);
        messageLine("");
        token = nextTagToken(&word);
        if (token == KIND) continue;
        // An unknown word after a semicolon also gives END, so the rows before it are installed
        // and the rest of the file is not read.
        if (token == END) {
            setTagList(list);
            return true;
        }
        return rejectTags(list);
    }
}

void loadTagsFrom(const char* path) {
    tagsInput = openTagsFile(path);
    if (tagsInput == nullptr) {
        messageLine("No tags.qmk file, using defaults ...");
        setTagList(nullptr);
        return;
    }
    messageLine("Parsing tags.qmk file ...");
    // The result is not needed: a fault installs nothing, and findTag supplies the defaults while
    // the table is null.
    parseTags();
    messageLine("Parsing done!");
    std::fclose(tagsInput);
    tagsInput = nullptr;
}

void loadTags() { loadTagsFrom("tags.qmk"); }

void resetTagsReader() {
    pendingComma = pendingSemicolon = false;
    optionCount = 0;
}

TagList* readTags(std::FILE* input) {
    TagList* installed = tagTable;
    std::FILE* previous = tagsInput;
    tagsInput = input;
    resetTagsReader();
    setTagList(nullptr);
    // On success parseTags has installed its table, so it must be fetched from tagTable before the
    // earlier one is put back.
    TagList* table = parseTags() ? tagTable : nullptr;
    setTagList(installed);
    tagsInput = previous;
    return table;
}
