#pragma once
// The head and foot that "-doc" puts around the fragment.

/// The fixed head, with the input file name (escaped) as the title.
void writeDocumentHead();
void writeDocumentFoot();
/// The text of the banner and of the generator credit.
extern const char* const versionText;
