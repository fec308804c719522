#include "HanDBaseRecords.h"

#include <algorithm>

namespace csvcore {

using palmdb::Bytes;
using palmdb::PutFixedString;
using palmdb::PutU16BE;
using palmdb::PutU32BE;
using palmdb::PutU8;

namespace {

constexpr std::size_t kFieldNameSize = 20;

void PutZeros(Bytes& out, std::size_t count) { out.insert(out.end(), count, 0); }

// Two settings blocks of the master record carry the same values.
void PutSettingsBlock(Bytes& out) {
    PutU16BE(out, 0);
    PutU16BE(out, 0);
    PutZeros(out, 40);
    PutZeros(out, 40);
    PutU32BE(out, 0);
    PutU32BE(out, 65000);
}

void PutFieldDefinition(Bytes& out, const HanDBaseField& field) {
    PutU16BE(out, field.type);
    PutU16BE(out, field.width);
    PutU8(out, field.type == kFieldLongText ? 1 : 0);
    PutU8(out, 0);
    PutU16BE(out, 58);
    PutU8(out, 1);
    PutU8(out, 1);
    PutZeros(out, 4);
    PutZeros(out, 20);
    PutU8(out, 0x00);
    PutU8(out, 0xFF);
    PutFixedString(out, field.name, kFieldNameSize);
}

}  // namespace

HanDBaseFields DefaultHanDBaseFields() {
    HanDBaseFields fields;
    for (int k = 0; k < kHanDBaseFieldCount; ++k) fields[k].name = "Field " + std::to_string(k + 1);
    return fields;
}

void AppendMasterRecord(Bytes& out, const HanDBaseFields& fields) {
    PutU32BE(out, 1);  // next unique value
    PutSettingsBlock(out);
    PutSettingsBlock(out);
    for (int i = 0; i < 3; ++i) {
        PutU8(out, 0xFF);
        PutU8(out, 0x01);
    }
    PutU8(out, 0xFF);
    PutU8(out, 0x01);
    PutU16BE(out, 31);
    PutU16BE(out, 0);
    PutU8(out, 0x01);
    PutU8(out, 0x01);
    PutZeros(out, 20);
    for (const HanDBaseField& field : fields) PutFieldDefinition(out, field);
    PutU8(out, 0xFF);
    PutU8(out, 0x00);
    PutZeros(out, 35);
    PutU8(out, 0x00);
    PutU16BE(out, 0);  // record category flag: data records begin with one zero byte
    PutU16BE(out, 0);
    PutU16BE(out, 0);
    PutU8(out, 0x02);  // format version
    PutU8(out, 0x00);
    for (int k = 0; k < kHanDBaseFieldCount; ++k) PutU8(out, static_cast<std::uint32_t>(k));  // field order
    PutZeros(out, 30);
    PutZeros(out, 30);
    PutU16BE(out, 0);
    PutZeros(out, 40);
    PutZeros(out, 70);
    PutU16BE(out, 0);
}

std::size_t EncodeRecord(Bytes& out, const HanDBaseRow& row, int usedFields) {
    std::size_t start = out.size();
    PutU8(out, 0);  // record category byte
    for (int k = 0; k < usedFields; ++k) {
        std::string_view value = row.Value(k);
        std::size_t lengthAt = out.size();
        PutZeros(out, 2);
        if (value.empty()) continue;
        std::size_t i = 0;
        for (;;) {
            std::size_t lineBreak = std::min(value.find_first_of("\r\n", i), value.size());
            out.insert(out.end(), value.begin() + static_cast<std::ptrdiff_t>(i),
                       value.begin() + static_cast<std::ptrdiff_t>(lineBreak));
            if (lineBreak == value.size()) break;
            // CR LF, LF CR, CR CR and LF LF are one line break each.
            out.push_back('\n');
            i = lineBreak + 1;
            if (i < value.size() && (value[i] == '\r' || value[i] == '\n')) ++i;
        }
        out.push_back(0);
        // The converter refuses values whose length would not fit.
        std::size_t length = out.size() - lengthAt - 2;
        out[lengthAt] = static_cast<std::uint8_t>(length);
        out[lengthAt + 1] = static_cast<std::uint8_t>(length >> 8);
    }
    if (usedFields < kHanDBaseFieldCount) {
        PutU8(out, 0xFF);
        PutU8(out, 0xFF);
    }
    return out.size() - start;
}

}  // namespace csvcore
