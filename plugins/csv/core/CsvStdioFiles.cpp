/*
 * Carries the converters' reads and writes over C FILE handles, each owned by the object that is
 * returned and closed by it. Output takes one of two routes: CreateOutput writes to a scratch path
 * that Commit moves onto the final name through PutInPlace, while CreateInPlace writes straight
 * into the named file. Write returns nothing, so a short write is remembered and comes out as
 * false from Commit, whose result the caller must check.
 */
#include "CsvStdioFiles.h"

#include <cstdio>

#include "plugins/shell/ScratchFile.h"

namespace csvcore {

namespace {

class StdioInput : public InputFile {
public:
    explicit StdioInput(std::FILE* file) : file_(file) {}
    ~StdioInput() override { std::fclose(file_); }
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
        return std::fread(buffer, 1, capacity, file_);
    }
    bool Rewind() override {
        // fseek clears only the end-of-file mark; without this call an error from an earlier pass
        // would still show in Failed.
        std::clearerr(file_);
        return std::fseek(file_, 0, SEEK_SET) == 0;
    }
    bool Failed() const override { return std::ferror(file_) != 0; }

private:
    std::FILE* file_;
};

class InPlaceOutput : public OutputFile {
public:
    explicit InPlaceOutput(std::FILE* file) : file_(file) {}
    ~InPlaceOutput() override { Commit(); }
    void Write(const std::uint8_t* data, std::size_t size) override {
        if (file_ != nullptr && size != 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
    }
    bool Commit() override {
        // A second call, such as the destructor's after an explicit Commit, repeats the first
        // result.
        if (file_ == nullptr) return !failed_;
        // fclose stands first so that it runs after a failed write too; the other way round the
        // handle would stay open.
        failed_ = std::fclose(file_) != 0 || failed_;
        file_ = nullptr;
        return !failed_;
    }

private:
    std::FILE* file_;
    bool failed_ = false;
};

class StagedOutput : public OutputFile {
public:
    StagedOutput(StdioFiles& files, std::FILE* file, std::string finalPath, std::string stagingPath)
        : files_(files), file_(file), finalPath_(std::move(finalPath)), stagingPath_(std::move(stagingPath)) {}

    ~StagedOutput() override {
        if (file_ != nullptr) std::fclose(file_);
        // Reached without a successful Commit, this drops the scratch file. The close comes first
        // because Windows does not delete a file the C library still holds open.
        if (!committed_) std::remove(stagingPath_.c_str());
    }

    void Write(const std::uint8_t* data, std::size_t size) override {
        if (size != 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
    }

    // Call it once, after the last Write, since it closes the handle that both methods use.
    bool Commit() override {
        bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        if (!ok) return false;
        // The move waits for the close, as an open file cannot be renamed on Windows. If it fails,
        // committed_ stays false and the destructor removes the scratch file.
        committed_ = files_.PutInPlace(stagingPath_, finalPath_);
        return committed_;
    }

private:
    StdioFiles& files_;
    std::FILE* file_;
    std::string finalPath_;
    std::string stagingPath_;
    bool failed_ = false;
    bool committed_ = false;
};

}  // namespace

std::unique_ptr<InputFile> StdioFiles::OpenInput(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    // The readers take large pieces too. Through the C library's buffer, a
    // piece that is not a whole number of its blocks costs a second read
    // for the remainder and a copy of it.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return std::make_unique<StdioInput>(file);
}

std::unique_ptr<OutputFile> StdioFiles::CreateOutput(const std::string& path) {
    std::string staging = plugin_shell::ScratchPathFor(path);
    std::FILE* file = std::fopen(staging.c_str(), "wb");
    if (file == nullptr) return nullptr;
    // The converters hand a database over in large pieces already; the C
    // library's own buffer would only split each into two writes.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return std::make_unique<StagedOutput>(*this, file, path, staging);
}

std::unique_ptr<OutputFile> StdioFiles::CreateInPlace(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return nullptr;
    return std::make_unique<InPlaceOutput>(file);
}

bool StdioFiles::Remove(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool StdioFiles::PutInPlace(const std::string& stagingPath, const std::string& finalPath) {
    return plugin_shell::ReplaceWithCLibrary(stagingPath, finalPath);
}

}  // namespace csvcore
