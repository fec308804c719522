#include "CsvStdioFiles.h"

#include <cstdio>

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
        std::clearerr(file_);
        return std::fseek(file_, 0, SEEK_SET) == 0;
    }

private:
    std::FILE* file_;
};

class StagedOutput : public OutputFile {
public:
    StagedOutput(std::FILE* file, std::string finalPath, std::string stagingPath)
        : file_(file), finalPath_(std::move(finalPath)), stagingPath_(std::move(stagingPath)) {}

    ~StagedOutput() override {
        if (file_ != nullptr) std::fclose(file_);
        if (!committed_) std::remove(stagingPath_.c_str());
    }

    void Write(const std::uint8_t* data, std::size_t size) override {
        if (size != 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
    }

    bool Commit() override {
        bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        if (!ok) return false;
        // The C library's rename does not replace an existing file on
        // Windows; an older database of the same name gives way to the new one.
        std::remove(finalPath_.c_str());
        committed_ = std::rename(stagingPath_.c_str(), finalPath_.c_str()) == 0;
        return committed_;
    }

private:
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
    return std::make_unique<StdioInput>(file);
}

std::unique_ptr<OutputFile> StdioFiles::CreateOutput(const std::string& path) {
    std::string staging = path + kStagingSuffix;
    std::FILE* file = std::fopen(staging.c_str(), "wb");
    if (file == nullptr) return nullptr;
    return std::make_unique<StagedOutput>(file, path, staging);
}

}  // namespace csvcore
