#pragma once
// Reads "tags.qmk": definitions of a kind word, a colour word, option letters separated
// by commas, and a semicolon. Each definition is echoed on the message stream. Any fault
// leaves the defaults in force; nothing here ends the run or changes its status.
#include <cstdio>

#include "tags/tag_table.h"

enum TagToken { KIND, COLOUR, BOLD, ITALICS, UNDERLINE, COMMA, SEMICOLON, END };

constexpr int kWordBufferSize = 256;  // words of up to 255 characters and their terminator

extern std::FILE* tagsInput;
extern char wordBuffer[kWordBufferSize];
extern bool pendingComma;
extern bool pendingSemicolon;
extern int optionCount;

/// The kind words the reader knows: every kind of the kind table for "-modern"; for the
/// default mode those not marked modernOnly, so that there such a word is unknown and
/// stops reading, as any unknown word does.
enum class TagsMode { defaultMode, modern };
/// The default mode's until the driver, knowing the mode of the run, says otherwise
/// before loading the tags.
void useTagsMode(TagsMode mode);

/// Opens "tags.qmk" in the current directory, parses it and installs what it read.
void loadTags();
/// The same for any path; loadTags uses "tags.qmk".
void loadTagsFrom(const char* path);
/// Parses `tagsInput` to its first END or first syntax error; true on success.
bool parseTags();
/// The next token; for KIND and COLOUR `*word` receives the kind or colour table's own
/// text for the word, which lives as long as the program and is never freed.
TagToken nextTagToken(const char** word);
void reportTagError(const char* message);
/// Clears the reader's flags and counter so one process can read several files
/// (tests and fuzzers; the program reads one).
void resetTagsReader();
/// Reads `input` from where it stands as a tags file, echoing on the message stream as
/// the program does, and returns the table it defines, or null after a fault. The
/// installed table stays in force (tests and fuzzers that build several tables).
TagList* readTags(std::FILE* input);
