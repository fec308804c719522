#pragma once
// A database under construction, written in large pieces to a converter's
// output file (under its scratch name, see plugins/shell/ScratchFile.h) and put in
// place only by Commit.
#include <cstdint>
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
    void Put(const std::uint8_t* data, std::size_t size);
    void Put(const std::vector<std::uint8_t>& bytes) { Put(bytes.data(), bytes.size()); }
    void PutByte(std::uint8_t value);
    std::uint64_t Written() const { return written_; }
    bool Commit();

private:
    void Flush();

    ConverterFiles& files_;
    std::string finalPath_;
    std::unique_ptr<OutputFile> out_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t written_ = 0;
};

}  // namespace csvcore
