/*
 * Reaches host files through C stdio and builds a database under a scratch name, so that the final
 * file is replaced only once the new one is fully written. ScratchOutput gathers bytes in a buffer
 * and hands them in blocks to the CsvOutput it got from CsvHostFiles. A failed write is remembered
 * rather than returned by Put, and Commit reports it. Create must succeed before the first Put or
 * Commit.
 */
#include "CsvHostFiles.h"

#include "CsvScratchFile.h"

#include <cstdio>
#include <cstring>

namespace csvcore {
namespace {

class StdioInput final : public CsvInput {
public:
    explicit StdioInput(std::FILE* f) : f_(f) {}
    ~StdioInput() override { std::fclose(f_); }
    std::ptrdiff_t Read(std::uint8_t* to, std::size_t size) override {
        std::size_t n = std::fread(to, 1, size, f_);
        // Bytes read before an error are still returned; -1 comes only when a call got none.
        if (n == 0 && std::ferror(f_)) return -1;
        return static_cast<std::ptrdiff_t>(n);
    }

private:
    std::FILE* f_;
};

class StdioOutput final : public CsvOutput {
public:
    explicit StdioOutput(std::FILE* f) : f_(f) {}
    ~StdioOutput() override { Close(); }
    bool Write(const std::uint8_t* data, std::size_t size) override {
        return f_ && std::fwrite(data, 1, size, f_) == size;
    }
    bool Close() override {
        if (!f_) return true;
        // fclose writes out what stdio still buffers, so a full disk may show only here. The
        // stream is gone even on failure, hence f_ is cleared either way and the destructor cannot
        // close it twice.
        bool ok = std::fclose(f_) == 0;
        f_ = nullptr;
        return ok;
    }

private:
    std::FILE* f_;
};

constexpr std::size_t kFlushSize = 1 << 16;

}  // namespace

std::unique_ptr<CsvInput> StdioHostFiles::OpenForReading(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    return std::make_unique<StdioInput>(f);
}

std::unique_ptr<CsvOutput> StdioHostFiles::CreateForWriting(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return nullptr;
    return std::make_unique<StdioOutput>(f);
}

bool StdioHostFiles::Remove(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool StdioReplace(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    // On Windows rename refuses an existing target, so the target is removed and the rename tried
    // again.
    std::remove(to.c_str());
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool StdioHostFiles::Replace(const std::string& from, const std::string& to) { return StdioReplace(from, to); }

void SetMessage(char* message, const std::string& text) {
    if (!message) return;
    // One byte is kept for the NUL: 255 characters fit whole, 300 are cut to 255.
    std::size_t n = text.size() < kMessageSize ? text.size() : kMessageSize - 1;
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
}

ScratchOutput::ScratchOutput(CsvHostFiles& files, std::string finalPath)
    : files_(files), finalPath_(std::move(finalPath)), scratchPath_(ScratchPathFor(finalPath_)) {}

ScratchOutput::~ScratchOutput() {
    if (out_ && !committed_) {
        // The file is closed before it is removed, since Windows does not delete an open one. A
        // failed Commit ends here too.
        out_.reset();
        files_.Remove(scratchPath_);
    }
}

bool ScratchOutput::Create() {
    out_ = files_.CreateForWriting(scratchPath_);
    // With at most 65,535 bytes waiting, a Put of up to 65,537 fits without the buffer growing.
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
    // After one failure nothing more is written, but the buffer is still emptied so it cannot
    // grow.
    if (!buffer_.empty() && !failed_ && !out_->Write(buffer_.data(), buffer_.size())) failed_ = true;
    buffer_.clear();
}

bool ScratchOutput::Commit() {
    Flush();
    bool closed = out_->Close();
    // Closing comes before the rename, and a lost write skips the rename, leaving an earlier final
    // file as it was.
    if (failed_ || !closed || !files_.Replace(scratchPath_, finalPath_)) {
        failed_ = true;
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace csvcore
