#pragma once
// One source file's page: the "-modern -doc" document of the file, with the path as
// breadcrumbs above the code, the cross-reference links in it, and at its foot where each
// type the file declares is used. The writer gets the links as answers (offset, length,
// href); it decides nothing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "emit/modern_html.h"

/// The parts every page shares, built once per run from the "-modern -doc" head and
/// foot (so a page is exactly such a document) and the site's own rules.
struct PageFrame {
    std::string headToTitle;    // up to the title text
    std::string headFromTitle;  // after it, the site's style, the body's start
    std::string foot;
    std::string rootLabel;   // the first breadcrumb: SRCDIR's own name
    std::uint64_t hash = 0;  // of all of the above and the settings that shape a page
};

/// Must run before any page is rendered, on one thread (it uses the program's output
/// stream and title setting for a moment).
PageFrame buildPageFrame(const std::string& rootLabel);

/// What the site's own pages put in their head: viewport, the site's style.
extern const char* const kSiteStyle;

/// The breadcrumbs in the site file `page`, showing the path `shown` ("a/b/C.java" on a
/// source page, "a/b" on that folder's index, "" on the top one): the top and each
/// folder a link to its index, the last part plain.
std::string breadcrumbs(const PageFrame& frame, const std::string& page, std::string_view shown);

/// The whole page of `path` (relative to SRCDIR) from its bytes. `links` sorted by
/// offset, not overlapping; `appendFooter` adds what follows the code, about
/// `footerSize` bytes, to the page. The result lives in a buffer of the calling thread,
/// valid until its next call.
const std::string& renderSourcePage(const PageFrame& frame, const std::string& path, const char* data, std::size_t size,
                                    const std::vector<ModernLink>& links, std::size_t footerSize,
                                    const std::function<void(std::string&)>& appendFooter);

/// Gives back the calling thread's buffers when they grew large (one huge file should
/// not keep its memory for the rest of the run).
void trimPageBuffers();
