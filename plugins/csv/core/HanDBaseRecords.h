#pragma once
// The records of a HanDBase database: the 2152-byte master record (record 0)
// and the body of one data record.
#include <array>
#include <string>

#include "HanDBaseCsvReader.h"
#include "palmdb/ByteOrder.h"

namespace csvcore {

constexpr std::size_t kMasterRecordSize = 2152;

enum HanDBaseFieldType : std::uint16_t {
    kFieldNotInUse = 0,
    kFieldText = 1,
    kFieldLongText = 12,
};

struct HanDBaseField {
    std::uint16_t type = kFieldNotInUse;
    std::uint16_t width = 40;
    std::string name;  // at most 19 characters are stored
};

using HanDBaseFields = std::array<HanDBaseField, kHanDBaseFieldCount>;

// Unused fields, each named "Field k".
HanDBaseFields DefaultHanDBaseFields();

void AppendMasterRecord(palmdb::Bytes& out, const HanDBaseFields& fields);

// Appends the body of the record for `row` with its first `usedFields`
// values and returns its length. Line breaks inside values become single LF
// bytes; value lengths are little-endian, unlike the rest of the file.
std::size_t EncodeRecord(palmdb::Bytes& out, const HanDBaseRow& row, int usedFields);

// The length EncodeRecord gives, without encoding.
std::size_t EncodedRecordSize(const HanDBaseRow& row, int usedFields);

}  // namespace csvcore
