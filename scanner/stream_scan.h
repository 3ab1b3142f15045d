#pragma once
// The input read through one window and converted as it comes: every input that is not
// a large regular file, and whatever the worker threads hand back.
#include "scanner/scanner_engine.h"

class TextInput;

/// Converts the rest of `input` into `sink`, which begins at offset `from` in the whole input and at
/// a match boundary in `condition`. On a failure the text before the failing match has
/// been written; nothing of the failing match has.
ScanStatus scanStream(const PieceSink& sink, TextInput& input, ScannerEngine::Pos from = 0,
                      StartCondition condition = INITIAL);
