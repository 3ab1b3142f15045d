#pragma once
// The message stream: banner, progress, tags echo, warnings and errors, all on standard
// error. Each call is one unbuffered write, so a message without a line end (such as the
// progress text) shows at once. When the HTML goes to standard output, whatever HTML is
// still buffered is flushed first, so a shared terminal shows both in the right order.
#include "support/text.h"

void message(Text text);
void messageLine(Text text);
void messageNumber(long value);
/// Flushes pending HTML, then writes `text` and a line feed; for fatal ends.
void errorLine(Text text);
