#pragma once
// The words of the command line: the options read from the third argument on, and the
// requests that stand alone as the only argument. The parser, the synopsis and the help
// text all read the two tables in options.cpp, so a new option is one row there.
#include "driver/conversion.h"

class OutputStream;

/// What the options of a run ask for; the rest goes straight into the settings.
struct RunOptions {
    bool document = false;
    const Conversion* conversion = &defaultConversion;
};

/// Applies one argument from the third on: a known option, or the warning for any other.
void applyOption(RunOptions& options, const char* argument);

/// What a lone first argument asks for instead of a conversion.
enum class LoneRequest { none, shortUsage, help, version, stylesheet };
LoneRequest loneRequest(const char* argument);

/// The fixed text "-help" and "?" have always written, on the message stream.
extern const char kShortUsage[];
/// The answer to "--help": the synopsis, every option and every lone request.
void writeHelp(OutputStream& out);
