/*
 * Holds the values in force until set; each new thread's outputStream starts null.
 */
#include "support/settings.h"

int tabWidth = 0;
const char* inputFileName = nullptr;
const char* documentCharset = nullptr;
const char* idPrefix = nullptr;
thread_local OutputStream* outputStream [[gnu::tls_model("initial-exec")]] = nullptr;
