#pragma once
// Doc ("TEXt") databases built field by field for the tests.
#include <string>
#include <vector>

#include "TestHost.h"

namespace ebook::test {

struct DocRecords {
    int compression = 2;  // 1: text stored as it is
    std::vector<Bytes> text;
    std::vector<Bytes> extra;  // bookmarks and anything after them
};

Bytes BuildDoc(const DocRecords& doc);

// A bookmark record: 16-byte name field and a big-endian text offset.
Bytes Bookmark(const std::string& name, std::uint32_t offset, std::size_t size = 20);

}  // namespace ebook::test
