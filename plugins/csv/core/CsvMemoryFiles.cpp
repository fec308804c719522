/*
 * Serves converter files from maps and stages faults on request: a read that fails at a chosen
 * byte, an input that changes between passes, a refused create or commit. Passes are counted per
 * path in MemoryFiles, which inputs and outputs refer back to, so it must outlive them.
 */
#include "CsvMemoryFiles.h"

#include <algorithm>
#include <cstring>

namespace csvcore {

std::size_t MemoryInput::Read(std::uint8_t* buffer, std::size_t capacity) {
    if (failed_) return 0;
    // A null bytes_ marks a pass not yet begun. Opening an input without reading it therefore
    // counts no pass.
    if (position_ == 0 && bytes_ == nullptr) {
        pass_ = ++files_.passes_[path_];
        auto changed = files_.changedInputs.find(path_);
        bytes_ = pass_ > 1 && changed != files_.changedInputs.end() ? &changed->second : &files_.inputs.at(path_);
    }
    std::size_t limit = bytes_->size();
    const bool failing = (pass_ == files_.failReadInPass || files_.failReadInPass == MemoryFiles::kEveryPass) &&
                         files_.failReadAt < limit;
    // Bytes before the fault are delivered first: with failReadAt 10 and a capacity of 8, reads
    // give 8, then 2, then 0 with failed_ set.
    if (failing) limit = files_.failReadAt;
    // The inner min keeps the unsigned subtraction from wrapping if position_ is past limit.
    std::size_t n = std::min(capacity, limit - std::min(limit, position_));
    if (n == 0 && failing) failed_ = true;
    if (n != 0) std::memcpy(buffer, bytes_->data() + position_, n);
    position_ += n;
    return n;
}

bool MemoryInput::Rewind() {
    position_ = 0;
    // Makes the next Read count a new pass and choose its bytes again, perhaps from changedInputs.
    bytes_ = nullptr;
    failed_ = false;
    return true;
}

namespace {

class MemoryOutput : public OutputFile {
public:
    MemoryOutput(MemoryFiles& files, std::string path) : files_(files), path_(std::move(path)) {}
    void Write(const std::uint8_t* data, std::size_t size) override {
        // Counted even when the bytes are discarded, so committedSizes stays right.
        size_ += size;
        if (!files_.discardOutput) bytes_.insert(bytes_.end(), data, data + size);
    }
    bool Commit() override {
        if (files_.failCommit) return false;
        files_.committedSizes[path_] = size_;
        if (!files_.discardOutput) files_.committed[path_] = std::move(bytes_);
        return true;
    }

private:
    MemoryFiles& files_;
    std::string path_;
    palmdb::Bytes bytes_;
    std::uint64_t size_ = 0;
};

// Lands in `committed` as it is written.
class InPlaceOutput : public OutputFile {
public:
    // Earlier content is lost on opening, not at Commit. The reference stays valid while other
    // paths are added to the map, but not once this entry is erased.
    explicit InPlaceOutput(palmdb::Bytes& bytes) : bytes_(bytes) { bytes_.clear(); }
    void Write(const std::uint8_t* data, std::size_t size) override { bytes_.insert(bytes_.end(), data, data + size); }
    bool Commit() override { return true; }

private:
    palmdb::Bytes& bytes_;
};

}  // namespace

std::unique_ptr<InputFile> MemoryFiles::OpenInput(const std::string& path) {
    if (inputs.find(path) == inputs.end()) return nullptr;
    return std::make_unique<MemoryInput>(*this, path);
}

std::unique_ptr<OutputFile> MemoryFiles::CreateOutput(const std::string& path) {
    if (failCreate) return nullptr;
    ++outputsCreated;
    return std::make_unique<MemoryOutput>(*this, path);
}

std::unique_ptr<OutputFile> MemoryFiles::CreateInPlace(const std::string& path) {
    return std::make_unique<InPlaceOutput>(committed[path]);
}

// Only `committed` is searched, so an output committed under discardOutput gives false, and its
// entry in committedSizes stays.
bool MemoryFiles::Remove(const std::string& path) { return committed.erase(path) == 1; }

}  // namespace csvcore
