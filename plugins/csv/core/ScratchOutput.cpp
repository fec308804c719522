/*
 * Gathers a database's bytes in one buffer and hands them to the output file in large pieces.
 * Create must succeed before anything is put, and Commit comes last because it flushes the
 * remainder first.
 */
#include "ScratchOutput.h"

namespace csvcore {

ScratchOutput::ScratchOutput(ConverterFiles& files, std::string finalPath)
    : files_(files), finalPath_(std::move(finalPath)) {}

bool ScratchOutput::Create() {
    out_ = files_.CreateOutput(finalPath_);
    buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
    return out_ != nullptr;
}

void ScratchOutput::PutPastBuffer(const std::uint8_t* data, std::size_t size) {
    // Flushing first keeps the bytes in order. It also empties the buffer, so the smaller piece
    // put below fits and cannot come back here.
    Flush();
    if (size >= kBufferSize) {
        out_->Write(data, size);
        flushed_ += size;
    } else {
        Put(data, size);
    }
}

void ScratchOutput::Flush() {
    if (used_ != 0) out_->Write(buffer_.get(), used_);
    flushed_ += used_;
    used_ = 0;
}

bool ScratchOutput::Commit() {
    Flush();
    return out_->Commit();
}

}  // namespace csvcore
