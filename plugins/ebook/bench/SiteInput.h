#pragma once
// A generated site of 2,000 linked pages (5 KB of text, 10 links with
// fragments and 20 anchors each), or the same text as one page: without
// markup for its anchors and links, or keeping every anchor and link (each
// link then leads into the page). The first page is "p0.htm".
#include <cstddef>
#include <functional>
#include <string>

namespace ebook::bench {

enum class SiteShape { kLinkedPages, kOnePage, kOnePageWithLinks };

// Receives each page's name ("p0.htm", ...) and text.
using PutPage = std::function<void(const std::string& name, const std::string& html)>;

// Gives the bytes of all pages.
std::size_t MakeSite(SiteShape shape, const PutPage& put);

}  // namespace ebook::bench
