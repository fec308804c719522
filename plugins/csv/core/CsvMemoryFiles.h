#pragma once
// Converter files held in memory: for tests, fuzz targets and benchmarks.
#include <map>

#include "CsvConverterIo.h"
#include "palmdb/ByteOrder.h"

namespace csvcore {

class MemoryInput : public InputFile {
public:
    explicit MemoryInput(const palmdb::Bytes& bytes) : bytes_(bytes) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override;
    bool Rewind() override;

private:
    const palmdb::Bytes& bytes_;
    std::size_t position_ = 0;
};

// Inputs by path; outputs land in `committed` only when they are committed.
class MemoryFiles : public ConverterFiles {
public:
    std::map<std::string, palmdb::Bytes> inputs;
    std::map<std::string, palmdb::Bytes> committed;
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
};

}  // namespace csvcore
