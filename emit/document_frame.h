#pragma once
// The head and foot that "-doc" puts around the fragment.

/// The fixed head, with the input file name (escaped) as the title.
void writeDocumentHead();
void writeDocumentFoot();
/// The text of the banner and of the generator credit.
extern const char* const versionText;
/// What follows versionText in the generator credit: the author, the contact.
extern const char* const creditText;
/// The title text, unescaped: the input file name as typed, or "Java source file".
const char* documentTitle();
