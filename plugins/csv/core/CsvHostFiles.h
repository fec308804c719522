#pragma once
// What the JFile, JFile Pro and MobileDB cores are given to reach files by
// path, and the host's message buffer; progress goes to a ConversionReport.
// The cores never touch the platform themselves, so the same code runs
// inside the plug-ins, in native tests and under the fuzzer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CsvConverterIo.h"

namespace csvcore {

class CsvInput {
public:
    virtual ~CsvInput() = default;
    // Bytes read (0 at the end of the file), or -1 on a read error.
    virtual std::ptrdiff_t Read(std::uint8_t* to, std::size_t size) = 0;
};

class CsvOutput {
public:
    virtual ~CsvOutput() = default;
    virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;
    // Flushes and closes; false when anything written was lost.
    virtual bool Close() = 0;
};

class CsvHostFiles {
public:
    virtual ~CsvHostFiles() = default;
    // Null when the file cannot be opened or created. A relative path is
    // relative to the process's current folder.
    virtual std::unique_ptr<CsvInput> OpenForReading(const std::string& path) = 0;
    virtual std::unique_ptr<CsvOutput> CreateForWriting(const std::string& path) = 0;
    virtual bool Remove(const std::string& path) = 0;
    // Moves `from` to `to`, replacing a file of that name.
    virtual bool Replace(const std::string& from, const std::string& to) = 0;
};

// The C library's files: good for the plug-ins (ANSI paths) and for tests.
class StdioHostFiles : public CsvHostFiles {
public:
    std::unique_ptr<CsvInput> OpenForReading(const std::string& path) override;
    std::unique_ptr<CsvOutput> CreateForWriting(const std::string& path) override;
    bool Remove(const std::string& path) override;
    bool Replace(const std::string& from, const std::string& to) override;
};

// The host's message buffer is 256 bytes; every text is cut to fit.
constexpr std::size_t kMessageSize = 256;
void SetMessage(char* message, const std::string& text);

// A database under construction: written under its scratch name (see
// CsvScratchFile.h) and moved to the final name only by Commit.
class ScratchOutput {
public:
    ScratchOutput(CsvHostFiles& files, std::string finalPath);
    ~ScratchOutput();
    ScratchOutput(const ScratchOutput&) = delete;
    ScratchOutput& operator=(const ScratchOutput&) = delete;

    bool Create();
    void Put(const std::uint8_t* data, std::size_t size);
    void Put(const std::vector<std::uint8_t>& bytes) { Put(bytes.data(), bytes.size()); }
    void PutByte(std::uint8_t value);
    std::uint64_t Written() const { return written_; }
    bool Failed() const { return failed_; }
    // Closes the scratch file and gives it the final name.
    bool Commit();

private:
    void Flush();

    CsvHostFiles& files_;
    std::string finalPath_;
    std::string scratchPath_;
    std::unique_ptr<CsvOutput> out_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t written_ = 0;
    bool failed_ = false;
    bool committed_ = false;
};

}  // namespace csvcore
