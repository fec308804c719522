#pragma once
// A reader of the style-run, object and page-bound records, written from
// their byte layout apart from the writers: it rebuilds every position's
// high half by counting wrap-arounds and checks the halves the record
// stores for its first and last positions.
#include <cstdint>
#include <string>
#include <vector>

#include "TestHost.h"

namespace ebook::test {

struct DecodedRun {
    std::uint32_t start, end;
    std::uint16_t attributes;
    std::uint16_t extension;  // 0 when the run has none
};

struct DecodedObject {
    std::uint32_t start;
    std::uint8_t kind, flags;
    std::int32_t word;  // -1 without one
    std::vector<std::uint16_t> image;  // the 8-byte entry a word points at
};

// Appends the record's runs; the error text is empty when it decodes.
std::string DecodeStyleRecord(const Bytes& record, std::vector<DecodedRun>& runs);
std::string DecodeObjectRecord(const Bytes& record, std::vector<DecodedObject>& objects);
std::string DecodePageBoundRecord(const Bytes& record, std::vector<std::uint32_t>& pageEnds);

}  // namespace ebook::test
