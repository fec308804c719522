#include "ScratchOutput.h"

namespace csvcore {
namespace {
constexpr std::size_t kFlushSize = 1 << 16;
}  // namespace

ScratchOutput::ScratchOutput(ConverterFiles& files, std::string finalPath)
    : files_(files), finalPath_(std::move(finalPath)) {}

bool ScratchOutput::Create() {
    out_ = files_.CreateOutput(finalPath_);
    buffer_.reserve(kFlushSize * 2);
    return out_ != nullptr;
}

void ScratchOutput::Put(const std::uint8_t* data, std::size_t size) {
    buffer_.insert(buffer_.end(), data, data + size);
    written_ += size;
    if (buffer_.size() >= kFlushSize) Flush();
}

void ScratchOutput::PutByte(std::uint8_t value) {
    buffer_.push_back(value);
    ++written_;
    if (buffer_.size() >= kFlushSize) Flush();
}

void ScratchOutput::Flush() {
    if (!buffer_.empty()) out_->Write(buffer_.data(), buffer_.size());
    buffer_.clear();
}

bool ScratchOutput::Commit() {
    Flush();
    return out_->Commit();
}

}  // namespace csvcore
