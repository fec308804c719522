#pragma once
// Converter files held in memory: for tests, fuzz targets and benchmarks.
#include <map>

#include "CsvConverterIo.h"
#include "palmdb/ByteOrder.h"

namespace csvcore {

class MemoryFiles;

// A pass over the input begins with each read from its start, whether the
// converter opened the file again or rewound it.
class MemoryInput : public InputFile {
public:
    MemoryInput(MemoryFiles& files, std::string path) : files_(files), path_(std::move(path)) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override;
    bool Rewind() override;
    bool Failed() const override { return failed_; }

private:
    MemoryFiles& files_;
    std::string path_;
    const palmdb::Bytes* bytes_ = nullptr;
    int pass_ = 0;
    std::size_t position_ = 0;
    bool failed_ = false;
};

// Inputs by path; outputs land in `committed` only when they are committed.
class MemoryFiles : public ConverterFiles {
public:
    std::map<std::string, palmdb::Bytes> inputs;
    std::map<std::string, palmdb::Bytes> committed;
    // From the second pass over an input on, it reads as this instead: the
    // file changed while the converter was working.
    std::map<std::string, palmdb::Bytes> changedInputs;
    // In pass `failReadInPass` (from 1; 0 never; kEveryPass: a fault that
    // stays, as a bad sector does) over any input, reading past byte
    // `failReadAt` fails as a disk error would.
    static constexpr int kEveryPass = -1;
    int failReadInPass = 0;
    std::size_t failReadAt = 0;
    bool failCreate = false;  // as when the destination cannot be written
    bool failCommit = false;  // as when a write fails or the rename is refused
    int outputsCreated = 0;
    // Benchmarks measure the converter, not a growing copy of its output:
    // then only the size of each committed output is kept.
    bool discardOutput = false;
    std::map<std::string, std::uint64_t> committedSizes;

    std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
    std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override;
    // Files written in place (as "jconv.err") land in `committed` at once.
    std::unique_ptr<OutputFile> CreateInPlace(const std::string& path) override;
    bool Remove(const std::string& path) override;

private:
    friend class MemoryInput;
    std::map<std::string, int> passes_;
};

}  // namespace csvcore
