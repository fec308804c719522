/*
 * Builds the bytes of HanDBase records: the master record from a field table, and a record body
 * from one CSV row. EncodeRecord and EncodedRecordSize follow the same layout and the same folding
 * of line breaks, so a caller can learn a body's length without encoding it; a change to one has
 * to be made in the other too. All output is appended to the caller's buffer, and what the buffer
 * already holds stays in place.
 */
#include "HanDBaseRecords.h"

#include <cstring>

#include "CsvRunScan.h"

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

// Takes 56 bytes whatever the name's length, because the name goes into a fixed 20-byte area.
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

// The fixed parts come to 442 bytes and each field adds 57, its 56-byte definition and one byte of
// field order, so 30 fields give 442 + 1710 = 2152, which is kMasterRecordSize. Adding or dropping
// a Put call here upsets that sum.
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
    // Folding only shortens a value, so the unfolded size is an upper bound.
    const std::size_t start = out.size();
    // The 3 covers the category byte and the two end bytes; each value then adds two length bytes
    // and a NUL.
    std::size_t bound = 3;
    for (int k = 0; k < usedFields; ++k) bound += 3 + row.Value(k).size();
    out.resize(start + bound);
    std::uint8_t* p = out.data() + start;
    const StopBytes<2> lineBreaks({'\r', '\n'});
    *p++ = 0;  // record category byte
    for (int k = 0; k < usedFields; ++k) {
        std::string_view value = row.Value(k);
        // The length is known only after folding, so its two bytes are left free here and filled
        // in at the end of the loop.
        std::uint8_t* length = p;
        p += 2;
        std::size_t folded = 0;
        // An empty value is just a length of 0, with no NUL behind it.
        if (!value.empty()) {
            const auto* in = reinterpret_cast<const std::uint8_t*>(value.data());
            const auto* end = in + value.size();
            for (;;) {
                // Copies up to the next line break; in a row without line breaks each value goes
                // over in one copy.
                const std::uint8_t* run = row.HasLineBreaks() ? lineBreaks.Find(in, end) : end;
                std::memcpy(p, in, static_cast<std::size_t>(run - in));
                p += run - in;
                if (run == end) break;
                // CR LF, LF CR, CR CR and LF LF are one line break each.
                in = run + 1;
                // Takes the second byte of a pair, so CR LF CR LF becomes two LF bytes.
                if (in != end && lineBreaks.IsStop(*in)) ++in;
                *p++ = '\n';
            }
            *p++ = 0;
            // The converter refuses values whose length would not fit.
            folded = static_cast<std::size_t>(p - length - 2);
        }
        // The length counts the NUL: a, CR, LF, b is stored as 04 00, a, LF, b, 00.
        length[0] = static_cast<std::uint8_t>(folded);
        length[1] = static_cast<std::uint8_t>(folded >> 8);
    }
    // Two FF bytes end a record that leaves fields unused; a record with all fields has no end
    // bytes.
    if (usedFields < kHanDBaseFieldCount) {
        *p++ = 0xFF;
        *p++ = 0xFF;
    }
    // Drops the bytes that the upper bound reserved but folding or empty values did not need.
    out.resize(static_cast<std::size_t>(p - out.data()));
    return out.size() - start;
}

std::size_t EncodedRecordSize(const HanDBaseRow& row, int usedFields) {
    std::size_t size = usedFields < kHanDBaseFieldCount ? 3 : 1;
    for (int k = 0; k < usedFields; ++k) {
        std::string_view value = row.Value(k);
        size += 2;
        if (value.empty()) continue;
        std::size_t folded = value.size();
        if (row.HasLineBreaks()) {
            for (std::size_t i = 0; i + 1 < value.size(); ++i) {
                bool isBreak = value[i] == '\r' || value[i] == '\n';
                // Skipping the second half of a pair keeps the pairing of EncodeRecord: three CRs
                // in a row count as two breaks.
                if (isBreak && (value[i + 1] == '\r' || value[i + 1] == '\n')) --folded, ++i;
            }
        }
        size += folded + 1;
    }
    return size;
}

}  // namespace csvcore
