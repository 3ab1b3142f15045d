#include "tree/source_page.h"

#include <cstring>
#include <memory>

#include "emit/modern_document.h"
#include "emit/modern_html.h"
#include "scanner/modern_lexer.h"
#include "support/output_stream.h"
#include "support/settings.h"
#include "support/text_input.h"
#include "tree/content_hash.h"
#include "tree/site_paths.h"

const char* const kSiteStyle =
    "<meta name=\"viewport\" content=\"width=device-width\">\n"
    "<style>\n"
    "nav.qm-path, .qm-site { font-family: sans-serif; }\n"
    "nav.qm-path { margin: 0.5em 0; }\n"
    ".qm-site ul { list-style: none; padding-left: 1.5em; }\n"
    ".qm-site .kind { color: #666666; font-size: 90%; }\n"
    "section.qm-uses { margin-top: 1.5em; }\n"
    "section.qm-uses li a + a { margin-left: 0.4em; }\n"
    "@media (prefers-color-scheme: dark) {\n"
    "  .qm-site .kind { color: #AAAAAA; }\n"
    "}\n"
    "</style>\n";

namespace {

// The title the head is written with, to be cut out again: letters only, so it comes
// through the title's escaping as it is.
const char kTitleMark[] = "QUILLMARKTREEPAGETITLE";

class MemorySource final : public ByteSource {
public:
    MemorySource(const char* data, std::size_t size) : data_(data), left_(size) {}
    long read(char* buffer, std::size_t size) override {
        std::size_t n = size < left_ ? size : left_;
        std::memcpy(buffer, data_, n);
        data_ += n;
        left_ -= n;
        return static_cast<long>(n);
    }

private:
    const char* data_;
    std::size_t left_;
};

// Each rendering thread keeps its page and the stream that fills it: the writer of
// "-modern" writes to the thread's outputStream.
struct ThreadStream {
    std::string collected;
    OutputStream stream{&collected};
};

constexpr std::size_t kKeptCapacity = 1 << 20;

ThreadStream& threadStream() {
    thread_local std::unique_ptr<ThreadStream> own;
    if (!own) own = std::make_unique<ThreadStream>();
    return *own;
}

}  // namespace

PageFrame buildPageFrame(const std::string& rootLabel) {
    PageFrame frame;
    frame.rootLabel = rootLabel;
    ThreadStream& ts = threadStream();
    OutputStream* before = outputStream;
    const char* name = inputFileName;
    outputStream = &ts.stream;
    inputFileName = kTitleMark;
    ts.collected.clear();
    writeModernDocumentHead();
    ts.stream.flush();
    std::string head = ts.collected;
    ts.collected.clear();
    writeModernDocumentFoot();
    ts.stream.flush();
    frame.foot = ts.collected;
    ts.collected.clear();
    outputStream = before;
    inputFileName = name;

    std::size_t mark = head.find(kTitleMark);
    if (mark == std::string::npos) mark = head.size();
    frame.headToTitle = head.substr(0, mark);
    std::string rest = head.substr(std::min(head.size(), mark + sizeof kTitleMark - 1));
    std::size_t headEnd = rest.find("</head>");
    if (headEnd == std::string::npos) headEnd = 0;
    frame.headFromTitle = rest.substr(0, headEnd) + kSiteStyle + rest.substr(headEnd);

    HashBuilder hash;
    hash.add(frame.headToTitle);
    hash.add(frame.headFromTitle);
    hash.add(frame.foot);
    hash.add(frame.rootLabel);
    hash.add(static_cast<std::uint64_t>(static_cast<std::int64_t>(tabWidth)));
    frame.hash = hash.value();
    return frame;
}

std::string breadcrumbs(const PageFrame& frame, const std::string& page, std::string_view shown) {
    // The top and every folder of `shown` link to their index; the last part is plain.
    std::string nav = "<nav class=\"qm-path\">";
    auto crumb = [&](std::string_view label, std::string_view folder, bool last) {
        if (last) {
            nav += "<b>";
            appendEscaped(nav, label);
            nav += "</b>";
            return;
        }
        std::string index(folder);
        index += folder.empty() ? "index.html" : "/index.html";
        nav += "<a href=\"" + relativeUrl(page, index) + "\">";
        appendEscaped(nav, label);
        nav += "</a>";
    };
    crumb(frame.rootLabel, "", shown.empty());
    for (std::size_t from = 0; from < shown.size();) {
        std::size_t slash = shown.find('/', from);
        std::size_t end = slash == std::string_view::npos ? shown.size() : slash;
        nav += " / ";
        crumb(shown.substr(from, end - from), shown.substr(0, end), end == shown.size());
        from = end + 1;
    }
    nav += "</nav>\n";
    return nav;
}

const std::string& renderSourcePage(const PageFrame& frame, const std::string& path, const char* data, std::size_t size,
                                    const std::vector<ModernLink>& links, std::size_t footerSize,
                                    const std::function<void(std::string&)>& appendFooter) {
    ThreadStream& ts = threadStream();
    std::string& out = ts.collected;
    out.clear();
    // Room for the whole page at once: a page grown by doubling holds its old and new
    // buffers at the same time, and a page with a long foot (the uses of String) takes
    // tens of MB. The estimate may run over; what is never written is never touched.
    out.reserve(frame.headToTitle.size() + frame.headFromTitle.size() + frame.foot.size() + 3 * size +
                64 * links.size() + footerSize + 4096);
    out += frame.headToTitle;
    appendEscaped(out, path);
    out += frame.headFromTitle;
    out += breadcrumbs(frame, path + ".html", path);

    OutputStream* before = outputStream;
    outputStream = &ts.stream;
    MemorySource source(data, size);
    ModernHtmlWriter writer;
    writer.setLinks(&links);
    writer.begin();
    scanModern(source, writer);
    writer.end();
    ts.stream.flush();
    outputStream = before;

    appendFooter(out);
    out += frame.foot;
    return out;
}

void trimPageBuffers() {
    ThreadStream& ts = threadStream();
    if (ts.collected.capacity() > kKeptCapacity) std::string().swap(ts.collected);
}
