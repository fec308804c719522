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
            written_ += size;
        } else {
            PutPastBuffer(data, size);
        }
    }
    void Put(const std::vector<std::uint8_t>& bytes) { Put(bytes.data(), bytes.size()); }
    void PutByte(std::uint8_t value) { Put(&value, 1); }
    std::uint64_t Written() const { return written_; }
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
    std::uint64_t written_ = 0;
};

}  // namespace csvcore
