#pragma once
// A database under construction, written in large pieces to a converter's
// output file (under its scratch name, see plugins/shell/ScratchFile.h) and put in
// place only by Commit.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CsvConverterIo.h"

namespace csvcore {

class ScratchOutput {
public:
    ScratchOutput(ConverterFiles& files, std::string finalPath);
    ScratchOutput(const ScratchOutput&) = delete;
    ScratchOutput& operator=(const ScratchOutput&) = delete;

    bool Create();
    // Records are put a few bytes at a time: the common case stays inline.
    void Put(const std::uint8_t* data, std::size_t size) {
        if (size <= kBufferSize - used_) {
            if (size != 0) std::memcpy(buffer_.get() + used_, data, size);
            used_ += size;
        } else {
            PutPastBuffer(data, size);
        }
    }
    // A run of a line held by a CsvTextReader, which may be read up to
    // kRunPiece bytes from its start whatever its length.
    void PutRun(const std::uint8_t* data, std::size_t size) {
        if (size <= kRunPiece && kBufferSize - used_ >= kRunPiece) {
            std::memcpy(buffer_.get() + used_, data, kRunPiece);
            used_ += size;
        } else {
            Put(data, size);
        }
    }
    void Put(const std::vector<std::uint8_t>& bytes) { Put(bytes.data(), bytes.size()); }
    void PutByte(std::uint8_t value) { Put(&value, 1); }
    // The two bytes are stored straight into the buffer: put from a copy on
    // the stack, they would be read back as one before the two stores landed.
    void PutU16BE(std::uint32_t value) {
        if (kBufferSize - used_ < 2) {
            const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
            PutPastBuffer(bytes, 2);
            return;
        }
        buffer_[used_] = static_cast<std::uint8_t>(value >> 8);
        buffer_[used_ + 1] = static_cast<std::uint8_t>(value);
        used_ += 2;
    }
    std::uint64_t Written() const { return flushed_ + used_; }
    bool Commit();

private:
    static constexpr std::size_t kBufferSize = kOutputChunk;

    void PutPastBuffer(const std::uint8_t* data, std::size_t size);
    void Flush();

    ConverterFiles& files_;
    std::string finalPath_;
    std::unique_ptr<OutputFile> out_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t used_ = 0;
    // Bytes handed to the file before those in the buffer.
    std::uint64_t flushed_ = 0;
};

}  // namespace csvcore
