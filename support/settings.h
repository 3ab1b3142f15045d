#pragma once
// Process-wide settings of one run. The driver sets each of them once, before any HTML
// is written; the emitters and the scanner only read them.
class OutputStream;

/// Blanks per tab; 0 keeps the tab, negative drops it. Set by "-tab=#", read by writeTab.
extern int tabWidth;
/// The input file name as typed, or null for standard input. Set after the input file
/// was opened, read by the document head as its title.
extern const char* inputFileName;
/// The charset the document head declares, or null for the mode's own. Set by
/// "-charset=NAME" (only charset-name characters), read by the document heads.
extern const char* documentCharset;
/// What "-modern" puts before each line anchor's id, with a "-" ("PREFIX-L12"), or null
/// for none ("L12"). Set by "-id=PREFIX" (letters, digits, "-" and "_" only), read by the
/// "-modern" writer.
extern const char* idPrefix;
/// Where all HTML goes: the output file or standard output. Set once by the driver
/// after the emitters exist; every emitter looks it up at each write. Each thread has
/// its own, so worker threads can convert pieces of the input into memory.
extern thread_local OutputStream* outputStream [[gnu::tls_model("initial-exec")]];
