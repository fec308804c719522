#pragma once
// What a CSV converter core is given instead of files, the message buffer and
// the host's progress function, so the same code runs inside the plug-in
// DLLs, in the command-line driver, in tests and under the fuzzer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace csvcore {

// The converters read and write their files in pieces of these sizes: large
// enough that the calls cost little beside the copying, small enough that a
// piece stays in the processor's cache while it is worked on.
constexpr std::size_t kInputChunk = 1 << 17;
constexpr std::size_t kOutputChunk = 1 << 17;
// A value's text goes to the database in runs between its doubled quotes, a
// few dozen bytes each: a run no longer than this is copied as one piece of
// this size, in place of a library call. The line reader keeps this many
// bytes after its buffer, and the output's buffer takes the spill.
constexpr std::size_t kRunPiece = 32;

// The comma-separated input; converters read it more than once.
class InputFile {
public:
    virtual ~InputFile() = default;
    // Up to `capacity` bytes from the current position; 0 at the end and
    // after a read error.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t capacity) = 0;
    virtual bool Rewind() = 0;
    // True when a read failed rather than reaching the end.
    virtual bool Failed() const { return false; }
};

// A file being written. A database (CreateOutput) exists under its final
// name only once Commit succeeds, so a failed conversion leaves no file that
// the conduit would install; destroying it uncommitted discards what was
// written. A file written in place (CreateInPlace) keeps what was written
// either way, and Commit only closes it.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual void Write(const std::uint8_t* data, std::size_t size) = 0;
    // False when a write failed or the file could not be put in place.
    virtual bool Commit() = 0;
};

class ConverterFiles {
public:
    virtual ~ConverterFiles() = default;
    // Null when the file cannot be opened or created. A relative path is
    // relative to the process's current folder.
    virtual std::unique_ptr<InputFile> OpenInput(const std::string& path) = 0;
    virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& path) = 0;
    virtual std::unique_ptr<OutputFile> CreateInPlace(const std::string& path) = 0;
    virtual bool Remove(const std::string& path) = 0;
};

// The host's progress function and the converters' stage lines, which a
// console build prints and no plug-in host reads.
class ConversionReport {
public:
    virtual ~ConversionReport() = default;
    virtual void Progress(int step, int total, const char* text) = 0;
    virtual void Console(const std::string& text) { (void)text; }
};

// The host's message buffer is 256 bytes; every text is cut to fit.
constexpr std::size_t kMessageSize = 256;
inline void SetMessage(char* message, const std::string& text) {
    if (!message) return;
    std::size_t n = text.size() < kMessageSize ? text.size() : kMessageSize - 1;
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
}

}  // namespace csvcore
