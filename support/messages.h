#pragma once
// The message stream: banner, progress, tags echo, warnings and errors, all on standard
// error. Each call is one unbuffered write, so a message without a line end (such as the
// progress text) shows at once. When the HTML goes to standard output, whatever HTML is
// still buffered is flushed first, so a shared terminal shows both in the right order.
#include "support/text.h"

void message(Text text);
void messageLine(Text text);
void messageNumber(long value);
/// Text the user gave (a file name, an argument): control bytes, DEL and the C1
/// controls are written visibly (`\n`, `\t`, `\x1b`), so a name cannot forge a message
/// line or steer a terminal. Every other byte, UTF-8 included, is written as it is.
void messageEcho(Text text);
void messageEchoLine(Text text);
/// Flushes pending HTML, then writes `text` and a line feed; for fatal ends.
void errorLine(Text text);

/// While one exists, messages are dropped: for answers that are their own output only
/// ("-css" reads the tags file without echoing it). Errors after it ends still show.
class QuietMessages {
public:
    QuietMessages();
    ~QuietMessages();
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;
};
