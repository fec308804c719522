#pragma once
// The group writers that turn the HTML conversion's style and object
// streams into extra records of the database: style runs, document objects
// (rules and image references) and page boundaries. Each record is
// registered in the record offset stream before its bytes are appended.
#include <cstddef>
#include <cstdint>

#include "HostIo.h"

namespace ebook {

// Record starts that wait for one write of the offset stream, as a book
// registers hundreds of records and each write of the host is a system call.
class RecordStarts {
public:
    static constexpr std::uint32_t kCapacity = 1024;

    bool Add(const HostIoTable& host, HostFile* offsets, std::uint32_t start);
    bool Flush(const HostIoTable& host, HostFile* offsets);

private:
    std::uint32_t starts_[kCapacity];
    std::uint32_t count_ = 0;
};

// Where extra records go: the record data stream and the stream of their
// start offsets, which the starts reach through `starts` where given (it
// must be flushed before the stream is read), else one at a time.
struct RecordSink {
    const HostIoTable* host;
    HostFile* data;
    HostFile* offsets;
    RecordStarts* starts = nullptr;
};

// Appends one record and registers its start.
bool RegisterRecord(const RecordSink& sink, const std::uint8_t* bytes, std::size_t size);

bool WriteStyleRecords(const RecordSink& sink, HostFile* styleStream, std::uint32_t& records);
bool WriteObjectRecords(const RecordSink& sink, HostFile* objectStream, std::uint32_t& records);
bool WritePageBounds(const RecordSink& sink, HostFile* objectStream, std::uint32_t& pages, std::uint32_t& records);

// Attribute and extension words of a style run.
struct TextStyle;
std::uint16_t StyleAttributeWord(const TextStyle& style);
std::uint16_t StyleExtensionWord(const TextStyle& style);

}  // namespace ebook
