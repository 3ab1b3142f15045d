#include "driver/options.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "driver/conversion.h"
#include "support/messages.h"
#include "support/output_stream.h"
#include "support/settings.h"

namespace {

// Decimal text to int the way the C library reads it (white space, sign, digits up to
// the first other character, none gives 0), except that values beyond int saturate.
int decimalValue(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// A charset name comes from the command line and goes into markup: letters, digits and
// "-_.:+" only, 1 to 40 of them (the longest registered names have 40).
bool isCharsetName(const char* name) {
    std::size_t n = std::strlen(name);
    if (n == 0 || n > 40) return false;
    for (const char* p = name; *p != '\0'; ++p) {
        char c = *p;
        bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && std::strchr("-_.:+", c) == nullptr) return false;
    }
    return true;
}

void setDocument(RunOptions& options, const char*) { options.document = true; }
void setTabWidth(RunOptions&, const char* value) { tabWidth = decimalValue(value); }
void setModern(RunOptions& options, const char*) { options.conversion = &modernConversion; }
void setCharset(RunOptions&, const char* value) {
    if (isCharsetName(value)) {
        documentCharset = value;
    } else {
        message("Warning: invalid charset name ");
        messageEchoLine(value);
    }
}

enum class Form {
    word,        // the argument is exactly the name
    nameEquals,  // the name, '=', the value
    // Any argument that begins with the name and holds a '=' somewhere, the value after
    // the first '=': "-tabwidth=4" has always been taken as "-tab=4".
    prefixEquals,
};

struct Option {
    const char* name;
    Form form;
    const char* value;  // the value's name in the synopsis and the help ("#" in "-tab=#")
    const char* help;
    void (*apply)(RunOptions&, const char* value);
};

// In the order the synopsis names them.
constexpr Option kOptions[] = {
    {"-doc", Form::word, nullptr, "a complete HTML document, titled with the input name", setDocument},
    {"-tab", Form::prefixEquals, "#", "each tab as # blanks (0 keeps tabs, a negative # drops them)", setTabWidth},
    {"-modern", Form::word, nullptr, "today's Java, as HTML5 with CSS classes, in UTF-8", setModern},
    {"-charset", Form::nameEquals, "NAME", "the character set the -doc head declares (the bytes stay)", setCharset},
};

struct Lone {
    const char* word;
    LoneRequest request;
    const char* help;  // null: named on the line of the row before it
};

constexpr Lone kLoneRequests[] = {
    {"-css", LoneRequest::stylesheet, "the stylesheet of -modern pages, on standard output"},
    {"-help", LoneRequest::shortUsage, "the short usage text, on standard error"},
    {"?", LoneRequest::shortUsage, nullptr},
    {"--help", LoneRequest::help, "this text, on standard output"},
    {"--version", LoneRequest::version, "the name and version, on standard output"},
};

// What follows the option's name in the argument, or null when it is not this option.
const char* matchValue(const Option& option, const char* argument) {
    std::size_t n = std::strlen(option.name);
    switch (option.form) {
        case Form::word: return std::strcmp(argument, option.name) == 0 ? argument + n : nullptr;
        case Form::nameEquals:
            return std::strncmp(argument, option.name, n) == 0 && argument[n] == '=' ? argument + n + 1 : nullptr;
        case Form::prefixEquals: {
            const char* equals = std::strncmp(argument, option.name, n) == 0 ? std::strchr(argument, '=') : nullptr;
            return equals != nullptr ? equals + 1 : nullptr;
        }
    }
    return nullptr;
}

void writeOptionForm(OutputStream& out, const Option& option) {
    out.write(option.name);
    if (option.value == nullptr) return;
    out.put('=');
    out.write(option.value);
}

std::size_t optionFormWidth(const Option& option) {
    return std::strlen(option.name) + (option.value != nullptr ? 1 + std::strlen(option.value) : 0);
}

// The rest of a row of the help, after its form: blanks up to the common column, the help.
void writeHelpRow(OutputStream& out, std::size_t formWidth, std::size_t column, const char* help) {
    for (std::size_t i = formWidth; i < std::max(column, formWidth + 2); ++i) out.put(' ');
    out.write(help);
    out.put('\n');
}

}  // namespace

const char kShortUsage[] =
    "Syntax : quillmark {infile} {outfile} {-doc} {-tab=#}\n"
    "  -doc   : create a complete html doc (with <HTML>, <BODY>...\n"
    "  -tab=# : substitute a tab char with # spaces\n";

void applyOption(RunOptions& options, const char* argument) {
    for (const Option& option : kOptions) {
        if (const char* value = matchValue(option, argument)) {
            option.apply(options, value);
            return;
        }
    }
    message("Warning: unknown option ");
    messageEchoLine(argument);
}

LoneRequest loneRequest(const char* argument) {
    for (const Lone& lone : kLoneRequests)
        if (std::strcmp(argument, lone.word) == 0) return lone.request;
    return LoneRequest::none;
}

void writeHelp(OutputStream& out) {
    out.write("Usage: quillmark [infile [outfile");
    for (const Option& option : kOptions) {
        out.write(" [");
        writeOptionForm(out, option);
        out.put(']');
    }
    out.write("]]\n       quillmark");
    const char* separator = " ";
    for (const Lone& lone : kLoneRequests) {
        out.write(separator);
        out.write(lone.word);
        separator = " | ";
    }
    out.write(
        "\n\n"
        "Converts one Java source file to HTML. Arguments count by position: the first\n"
        "names the input, the second the output; options are read from the third on.\n"
        "\n"
        "Options:\n");

    std::size_t column = 0;
    for (const Option& option : kOptions) column = std::max(column, optionFormWidth(option) + 2);
    for (const Lone& lone : kLoneRequests) column = std::max(column, std::strlen(lone.word) + 2);
    out.write("  -");
    writeHelpRow(out, 1, column, "as infile: standard input; as outfile: standard output");
    for (const Option& option : kOptions) {
        out.write("  ");
        writeOptionForm(out, option);
        writeHelpRow(out, optionFormWidth(option), column, option.help);
    }
    out.write("\nAlone, as the only argument:\n");
    for (std::size_t i = 0; i < sizeof kLoneRequests / sizeof kLoneRequests[0]; ++i) {
        const Lone& lone = kLoneRequests[i];
        std::size_t width = std::strlen(lone.word);
        out.write("  ");
        out.write(lone.word);
        // Words that ask for the same, such as "-help" and "?", share a row.
        for (; i + 1 < sizeof kLoneRequests / sizeof kLoneRequests[0] && kLoneRequests[i + 1].help == nullptr; ++i) {
            out.write(", ");
            out.write(kLoneRequests[i + 1].word);
            width += 2 + std::strlen(kLoneRequests[i + 1].word);
        }
        writeHelpRow(out, width, column, lone.help);
    }
    out.write("\nStyles come from tags.qmk in the current directory; see quillmark(1).\n");
}
