/*
 * Reads the style and object streams back and packs them into big-endian records for style runs,
 * rules and images, and page bounds. Each Write function pulls entries through a buffered reader
 * and adds them to a writer class, which collects them until it is full and then passes a finished
 * record to RegisterRecord. Writers carry positions from one record to the next, so entries have
 * to arrive in text order, and the last partial record needs a closing Flush or Finish. If the
 * sink has a RecordStarts, its buffered starts must be flushed at the end as well.
 */
#include "ExtraRecords.h"

#include <algorithm>
#include <cstring>

#include "DocumentStreams.h"
#include "HostCalls.h"
#include "palmdb/ByteOrder.h"

namespace ebook {
namespace {

// Runs keep just the low 16 bits of their start, so a longer run would skip a whole wrap without a
// trace.
constexpr std::uint32_t kMaxRunLength = 65536;
constexpr int kMaxRuns = 256;
constexpr int kMaxObjects = 256;
constexpr std::uint32_t kObjectRecordLimit = 8192;
constexpr int kMaxPageValues = 256;
constexpr std::uint32_t kWrap = 65536;
constexpr std::uint16_t kImageEntrySize = 8;
// The style and object streams are read back in blocks of this size.
constexpr std::size_t kStreamBlock = 16384;

// Text positions are split for storage: 70000 (0x11170) has the high half 1 and the low half 4464.
// Records list the low halves and give the high half for their first and last position.
std::uint16_t Lo(std::uint32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }
std::uint16_t Hi(std::uint32_t value) { return static_cast<std::uint16_t>(value >> 16); }

// A stream read from its start through a block buffer.
class StreamReader {
public:
    StreamReader(const HostIoTable& host, HostFile* file) : host_(host), file_(file) {}
    // Moves the file but leaves the buffer alone, so it belongs before the first Read.
    bool Rewind() { return SeekTo(host_, file_, 0); }
    // The number of bytes read (fewer at the end), -1 on a failed read.
    std::int32_t Read(std::uint8_t* out, std::size_t n) {
        std::size_t done = 0;
        while (done < n) {
            // The file is read again only when the buffer is used up, so an entry that straddles
            // two blocks is joined from both.
            if (index_ == fill_) {
                std::int32_t got = host_.read(host_.userData, file_, sizeof buffer_, buffer_);
                if (got < 0) return -1;
                if (got == 0) break;
                fill_ = static_cast<std::size_t>(got);
                index_ = 0;
            }
            std::size_t take = std::min(n - done, fill_ - index_);
            std::memcpy(out + done, buffer_ + index_, take);
            index_ += take;
            done += take;
        }
        return static_cast<std::int32_t>(done);
    }
    // The next n bytes where the block holds them all, else gathered into
    // `scratch` (n bytes) by Read; `got` as Read returns it.
    const std::uint8_t* Take(std::uint8_t* scratch, std::size_t n, std::int32_t& got) {
        // The pointer returned is good until the next call, which may refill the buffer or
        // overwrite scratch. A caller has to decode one piece before it takes the next.
        if (fill_ - index_ < n) {
            got = Read(scratch, n);
            return scratch;
        }
        const std::uint8_t* at = buffer_ + index_;
        index_ += n;
        got = static_cast<std::int32_t>(n);
        return at;
    }

private:
    const HostIoTable& host_;
    HostFile* file_;
    std::uint8_t buffer_[kStreamBlock];
    std::size_t fill_ = 0;
    std::size_t index_ = 0;
};

// Walks the 44-byte objects of the object stream, skipping the bytes that
// follow image references and bitmaps. The stream is read a window at a
// time: most objects are rules and ends, side by side.
class ObjectWalker {
public:
    ObjectWalker(const HostIoTable& host, HostFile* stream) : host_(host), stream_(stream) {}
    // Has to run before Next: until end_ is set, the stream looks empty.
    bool Start() {
        std::int32_t end = SeekToEnd(host_, stream_);
        end_ = end < 0 ? 0 : static_cast<std::uint32_t>(end);
        return end >= 0;
    }
    // False at the end; `failed` tells a failed read from it.
    bool Next(DocumentObject& object, bool& failed) {
        failed = false;
        // The sum is 64-bit so that it cannot wrap. An incomplete entry at the end of the stream
        // counts as the end.
        if (std::uint64_t{position_} + kObjectEntrySize > end_) return false;
        if (position_ < windowStart_ || position_ + kObjectEntrySize > windowStart_ + windowFill_) {
            // The new window starts at the object itself, so image data that was skipped over need
            // not be read.
            windowStart_ = position_;
            windowFill_ = std::min<std::uint32_t>(sizeof window_, end_ - position_);
            if (!ReadAt(host_, stream_, position_, window_, windowFill_)) {
                // An empty window makes a later call read again and not decode what the failed
                // read left behind.
                windowFill_ = 0;
                failed = true;
                return false;
            }
        }
        object = DecodeObject(window_ + (position_ - windowStart_));
        std::uint64_t next = std::uint64_t{position_} + kObjectEntrySize;
        if (object.kind == kObjectImageRef) next += object.sourceLength;
        if (object.kind == kObjectBitmap) next += object.byteCount;
        // Clamping to the end makes an oversized length finish the walk; without it the 32-bit
        // position could wrap back into the stream.
        position_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(next, end_));
        return true;
    }

private:
    const HostIoTable& host_;
    HostFile* stream_;
    std::uint32_t position_ = 0;
    std::uint32_t end_ = 0;
    std::uint8_t window_[kStreamBlock];
    std::uint32_t windowStart_ = 0;
    std::uint32_t windowFill_ = 0;
};

// Packs consecutive style runs into records. A record holds the high halves of its start and end,
// the run count, the low half of every start and of the final end, one attribute word per run, and
// then the extension words with their count. Since no lengths are stored, each run must begin
// where the one before it ended.
class StyleRecordWriter {
public:
    explicit StyleRecordWriter(const RecordSink& sink) : sink_(sink) {}

    bool AddRun(std::uint32_t start, std::uint32_t length, std::uint16_t attribute, std::uint16_t extension) {
        starts_[runs_] = Lo(start);
        attributes_[runs_] = attribute;
        // An extension is stored just for runs whose attribute has bit 15 set, in run order, so
        // the nth such run owns the nth extension.
        if (attribute & 0x8000) extensions_[extensionCount_++] = extension;
        ++runs_;
        end_ = start + length;
        // A full record is flushed at once, which keeps the array index in range for the next
        // call.
        return runs_ < kMaxRuns || Flush();
    }

    bool Flush() {
        if (runs_ == 0) return true;
        // Room for the five single values and for 256 runs that all have an extension, 1546 bytes
        // in total.
        std::uint8_t record[10 + 4 * kMaxRuns + 2 * kMaxRuns];
        std::uint8_t* at = record;
        auto put = [&](std::uint32_t value) {
            palmdb::SetU16BE(at, value);
            at += 2;
        };
        put(firstHi_);
        put(Hi(end_));
        put(runs_);
        for (int i = 0; i < runs_; ++i) put(starts_[i]);
        put(Lo(end_));
        for (int i = 0; i < runs_; ++i) put(attributes_[i]);
        put(extensionCount_);
        for (int i = 0; i < extensionCount_; ++i) put(extensions_[i]);
        ++records_;
        // The next record starts where this one ends: after an end of 70000 its first high half is
        // 1.
        firstHi_ = Hi(end_);
        runs_ = extensionCount_ = 0;
        return RegisterRecord(sink_, record, static_cast<std::size_t>(at - record));
    }

    std::uint32_t records() const { return records_; }

private:
    const RecordSink& sink_;
    std::uint16_t firstHi_ = 0;
    std::uint32_t end_ = 0;
    int runs_ = 0;
    int extensionCount_ = 0;
    std::uint16_t starts_[kMaxRuns];
    std::uint16_t attributes_[kMaxRuns];
    std::uint16_t extensions_[kMaxRuns];
    std::uint32_t records_ = 0;
};

// One entry of an object record before packing. The word is a width for a rule; for an image it is
// worked out in Flush as the offset of the image's entry in the record.
struct RecordObject {
    std::uint32_t start;
    std::uint8_t kind;
    std::uint8_t flags;
    bool hasWord;
    std::uint16_t word;
    bool isImage;
    std::uint16_t image[4];
};

class ObjectRecordWriter {
public:
    explicit ObjectRecordWriter(const RecordSink& sink) : sink_(sink) {}

    bool Add(const RecordObject& object) {
        // Fillers keep successive positions within one wrap of each other,
        // counted from the last object this record really holds.
        while (count_ > 0 && object.start > last_ && object.start - last_ > kWrap)
            if (!Append({last_ + kWrap, 0, 0, false, 0, false, {}})) return false;
        return Append(object);
    }

    bool Flush() {
        if (count_ == 0) return true;
        int words = 0;
        for (int i = 0; i < count_; ++i) words += objects_[i].hasWord;
        std::uint8_t record[6 + 4 * kMaxObjects + 2 * kMaxObjects + 8 * kMaxObjects];
        std::uint8_t* at = record;
        auto put = [&](std::uint32_t value) {
            palmdb::SetU16BE(at, value);
            at += 2;
        };
        put(Hi(objects_[0].start));
        put(Hi(objects_[count_ - 1].start));
        put(count_);
        for (int i = 0; i < count_; ++i) put(Lo(objects_[i].start));
        for (int i = 0; i < count_; ++i) *at++ = objects_[i].kind;
        for (int i = 0; i < count_; ++i) *at++ = objects_[i].flags;
        // Image entries follow the words: 6 bytes of header, 4 per object for position, kind and
        // flags, and 2 per word. With one rule that has a width and one image this is 6 + 8 + 4 =
        // 18, so the image's word is 18 and that of another image would be 8 more.
        const std::uint32_t firstImage = 6 + 4u * count_ + 2u * words;
        int image = 0;
        for (int i = 0; i < count_; ++i) {
            if (!objects_[i].hasWord) continue;
            put(objects_[i].isImage ? firstImage + kImageEntrySize * image++ : objects_[i].word);
        }
        // The entries must come in the same object order in which the offsets above were handed
        // out.
        for (int i = 0; i < count_; ++i) {
            if (!objects_[i].isImage) continue;
            for (std::uint16_t field : objects_[i].image) put(field);
        }
        count_ = 0;
        ++records_;
        return RegisterRecord(sink_, record, static_cast<std::size_t>(at - record));
    }

    std::uint32_t records() const { return records_; }

private:
    bool Append(const RecordObject& object) {
        if (count_ == 0) size_ = 8;
        size_ += 4 + (object.hasWord ? 2 : 0) + (object.isImage ? kImageEntrySize : 0);
        objects_[count_++] = object;
        last_ = object.start;
        // Flushing as soon as the record is full means that objects_ has a free slot on every
        // entry to this method.
        if (count_ >= kMaxObjects || size_ >= kObjectRecordLimit) return Flush();
        return true;
    }

    const RecordSink& sink_;
    RecordObject objects_[kMaxObjects];
    int count_ = 0;
    std::uint32_t size_ = 0;
    std::uint32_t last_ = 0;
    std::uint32_t records_ = 0;
};

RecordObject RuleObject(const DocumentObject& rule) {
    RecordObject o{rule.textOffset, kObjectRule, 0, false, 0, false, {}};
    // The thickness has the low four bits of the flags, hence the cap at 15; a negative size falls
    // back to 2.
    std::int32_t thickness = rule.size < 0 ? 2 : std::min(rule.size, 15);
    o.flags = static_cast<std::uint8_t>(thickness);
    if (rule.noShade) o.flags |= 0x10;
    if (rule.alignment == 1) o.flags |= 0x20;
    if (rule.alignment == 2) o.flags |= 0x40;
    if (rule.ruleWidth >= 0) {
        o.hasWord = true;
        // A width in pixels is capped at 4095, which keeps bit 15 clear. That bit marks a
        // percentage: -50 becomes 0x8032. At -100 or below no word is stored and flag 0x80 stays
        // off.
        o.word = static_cast<std::uint16_t>(std::min(rule.ruleWidth, 4095));
    } else if (rule.ruleWidth > -100) {
        o.hasWord = true;
        o.word = static_cast<std::uint16_t>(0x8000 | -rule.ruleWidth);
    }
    if (o.hasWord) o.flags |= 0x80;
    return o;
}

RecordObject ImageObject(const DocumentObject& image) {
    RecordObject o{image.textOffset, kObjectImageRef, 0x80, true, 0, true, {}};
    std::int32_t alignment = (image.alignment == 0 || image.alignment == 1) ? image.alignment : 2;
    std::int32_t border = std::clamp(image.border, 0, 3);
    // Alignment takes bits 0 and 1, the border bits 2 and 3. Alignment 1 with a border of 5,
    // clamped to 3, gives 0x8D.
    o.flags = static_cast<std::uint8_t>(0x80 | alignment | (border << 2));
    o.image[0] = kImageEntrySize;
    o.image[1] = image.width;
    o.image[2] = image.height;
    o.image[3] = image.imageNumber;
    return o;
}

// Packs page ends into records of low halves. Each record opens with the bound before its first
// page, so that it can be read without the record before it.
class PageBoundWriter {
public:
    explicit PageBoundWriter(const RecordSink& sink) : sink_(sink) {}

    bool AddEnd(std::uint32_t end) {
        if (count_ == 0) {
            firstHi_ = Hi(previous_);
            values_[count_++] = Lo(previous_);
            firstIndex_ = page_;
        }
        // A step of a whole wrap or more is marked by repeating the previous low half and adding
        // the new high half: from 1000 to 70000 the values are 1000, 1 and 4464. Smaller steps
        // cannot repeat a low half, because WritePageBounds drops an end equal to the previous
        // one.
        if (end - previous_ >= kWrap) {
            values_[count_++] = Lo(previous_);
            values_[count_++] = Hi(end);
        }
        values_[count_++] = Lo(end);
        lastIndex_ = page_;
        previous_ = end;
        ++page_;
        if (count_ >= kMaxPageValues) return Flush();
        return true;
    }

    bool Flush() {
        std::uint8_t record[10 + 2 * (kMaxPageValues + 2)];
        std::uint8_t* at = record;
        auto put = [&](std::uint32_t value) {
            palmdb::SetU16BE(at, value);
            at += 2;
        };
        put(firstHi_);
        put(Hi(previous_));
        put(firstIndex_);
        put(lastIndex_);
        put(count_);
        for (int i = 0; i < count_; ++i) put(values_[i]);
        count_ = 0;
        ++records_;
        return RegisterRecord(sink_, record, static_cast<std::size_t>(at - record));
    }

    // A lone page gets no record, though pages() still counts it. Records that filled up earlier
    // have been flushed already.
    bool Finish() { return count_ == 0 || page_ < 2 || Flush(); }
    std::uint32_t pages() const { return page_; }
    std::uint32_t records() const { return records_; }
    std::uint32_t previous() const { return previous_; }

private:
    const RecordSink& sink_;
    // The two extra slots are needed when 255 values are held and a long step adds three, making
    // 258.
    std::uint16_t values_[kMaxPageValues + 2];
    int count_ = 0;
    std::uint16_t firstHi_ = 0;
    std::uint32_t firstIndex_ = 0, lastIndex_ = 0;
    std::uint32_t previous_ = 0;
    std::uint32_t page_ = 0;
    std::uint32_t records_ = 0;
};

}  // namespace

bool RecordStarts::Add(const HostIoTable& host, HostFile* offsets, std::uint32_t start) {
    // The flush happens on the call after the buffer fills up, so the owner has to call Flush once
    // more at the end.
    if (count_ == kCapacity && !Flush(host, offsets)) return false;
    starts_[count_++] = start;
    return true;
}

bool RecordStarts::Flush(const HostIoTable& host, HostFile* offsets) {
    if (count_ == 0) return true;
    const std::uint32_t count = count_;
    count_ = 0;
    // The starts go out in the machine's own byte order, since AppendExtraRecords reads them
    // straight back into 32-bit integers.
    return SeekToEnd(host, offsets) >= 0 && WriteAll(host, offsets, starts_, sizeof *starts_ * count);
}

bool RegisterRecord(const RecordSink& sink, const std::uint8_t* bytes, std::size_t size) {
    const HostIoTable& host = *sink.host;
    // This seek yields the record's start and also positions the data stream for the write below;
    // registering the start touches the offset stream alone.
    const std::int32_t start = SeekToEnd(host, sink.data);
    if (start < 0) return false;
    const bool registered = sink.starts ? sink.starts->Add(host, sink.offsets, static_cast<std::uint32_t>(start))
                                        : SeekToEnd(host, sink.offsets) >= 0 &&
                                              WriteHostU32(host, sink.offsets, static_cast<std::uint32_t>(start));
    return registered && WriteAll(host, sink.data, bytes, size);
}

std::uint16_t StyleAttributeWord(const TextStyle& s) {
    // The low three bits hold the size, so -1 is stored as 7. Bold italic text of size 3 gives
    // 0x0123, and left alignment has no bit of its own.
    std::uint32_t word = static_cast<std::uint32_t>(s.size) & 7;
    if (s.heading) word |= 0x0008;
    if (s.fixed) word |= 0x0010;
    if (s.bold) word |= 0x0020;
    if (s.underline == kUnderlined) word |= 0x0040;
    if (s.underline == kUnderlineLink) word |= 0x0080;
    if (s.italic) word |= 0x0100;
    if (s.strike) word |= 0x0200;
    if (s.subscript) word |= 0x0400;
    if (s.superscript) word |= 0x0800;
    if (s.alignment == kAlignCentre) word |= 0x1000;
    if (s.alignment == kAlignRight) word |= 0x2000;
    // Bit 15 announces an extension word, so this condition has to cover every style for which
    // StyleExtensionWord carries something.
    if (s.indent > 0 || s.marker) word |= 0x8000;
    return static_cast<std::uint16_t>(word);
}

std::uint16_t StyleExtensionWord(const TextStyle& s) {
    std::uint32_t word = static_cast<std::uint32_t>(s.indent) & 7;
    if (s.marker) {
        std::int32_t type = (s.listType >= 0 && s.listType <= 7) ? s.listType : 0;
        word |= 0x40 | (static_cast<std::uint32_t>(type) << 3);
        // List types from 3 up carry the item number less one in the high byte, modulo 256. Indent
        // 2, type 3 and item 5 give 0x045A.
        if (type >= 3) word |= ((static_cast<std::uint32_t>(s.itemNumber) - 1) & 0xFF) << 8;
    }
    return static_cast<std::uint16_t>(word);
}

bool WriteStyleRecords(const RecordSink& sink, HostFile* styleStream, std::uint32_t& records) {
    records = 0;
    if (!styleStream) return true;
    StreamReader reader(*sink.host, styleStream);
    if (!reader.Rewind()) return false;
    StyleRecordWriter writer(sink);
    TextStyle style;
    std::uint32_t previous = 0;
    // Most entries are read in place from the reader's block.
    std::uint8_t scratch[kStyleEntrySize];
    for (;;) {
        std::int32_t got = 0;
        const std::uint8_t* offset = reader.Take(scratch, 4, got);
        if (got < 0) return false;
        if (got < 4) break;
        // An entry's offset is where its style begins and thus where the style before it ends. The
        // run is therefore written with the old style before the new fields are taken; text before
        // the first entry gets the default style, and text after the last offset gets no run.
        std::uint32_t end = palmdb::GetU32LE(offset);
        const std::uint16_t attribute = StyleAttributeWord(style);
        const std::uint16_t extension = StyleExtensionWord(style);
        // A stretch of 150000 characters becomes runs of 65536, 65536 and 18928. Two entries at
        // the same offset give no run in between, so the later style wins.
        for (; previous < end;) {
            std::uint32_t length = std::min(end - previous, kMaxRunLength);
            if (!writer.AddRun(previous, length, attribute, extension)) return false;
            previous += length;
        }
        constexpr std::size_t kFieldsSize = kStyleEntrySize - 4;
        const std::uint8_t* fields = reader.Take(scratch, kFieldsSize, got);
        if (got < 0) return false;
        if (got < static_cast<std::int32_t>(kFieldsSize)) break;
        style = DecodeStyle(fields);
    }
    bool ok = writer.Flush();
    records = writer.records();
    return ok;
}

bool WriteObjectRecords(const RecordSink& sink, HostFile* objectStream, std::uint32_t& records) {
    records = 0;
    if (!objectStream) return true;
    ObjectWalker walker(*sink.host, objectStream);
    if (!walker.Start()) return false;
    ObjectRecordWriter writer(sink);
    DocumentObject object;
    bool failed = false;
    // Document ends are left to WritePageBounds, and bitmap objects add nothing here, since image
    // references carry the size and number themselves.
    while (walker.Next(object, failed)) {
        bool ok = true;
        if (object.kind == kObjectRule) ok = writer.Add(RuleObject(object));
        // A reference no image was made for is left out.
        if (object.kind == kObjectImageRef && !(object.bitmapPosition == 0 && object.firstReference == -1))
            ok = writer.Add(ImageObject(object));
        if (!ok) return false;
    }
    // Next returns false both at the end and on a failed read, so failed has to be checked before
    // the last record is written.
    if (failed || !writer.Flush()) return false;
    records = writer.records();
    return true;
}

bool WritePageBounds(const RecordSink& sink, HostFile* objectStream, std::uint32_t& pages, std::uint32_t& records) {
    pages = records = 0;
    if (!objectStream) return true;
    ObjectWalker walker(*sink.host, objectStream);
    if (!walker.Start()) return false;
    PageBoundWriter writer(sink);
    DocumentObject object;
    bool failed = false;
    while (walker.Next(object, failed)) {
        // An end at the previous bound would be an empty page, so it is dropped; an end at
        // position 0 goes the same way, as the first bound is 0.
        if (object.kind != kObjectDocumentEnd || object.textOffset == writer.previous()) continue;
        if (!writer.AddEnd(object.textOffset)) return false;
    }
    if (failed || !writer.Finish()) return false;
    pages = writer.pages();
    records = writer.records();
    return true;
}

}  // namespace ebook
