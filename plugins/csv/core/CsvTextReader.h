#pragma once
// Reads lines the way the Windows C library's text mode hands them out: CR LF
// arrives as LF, a lone CR stays, and a Ctrl-Z ends the file. Like fgets, a
// line longer than the caller's limit arrives in pieces of at most that many
// characters; a line of exactly the limit keeps its line end, so it does not
// turn into a second, empty line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "CsvConverterIo.h"

namespace csvcore {

class CsvTextReader {
public:
    explicit CsvTextReader(InputFile& input);

    // The next line with its LF when it has one; false at the end of the
    // file or after a read error. The view lasts until the next call.
    bool ReadLine(std::size_t maxChars, std::string_view& line);
    // True when the line last read went on past `maxChars`: the rest comes
    // with the next call, and a converter must not take it for a row.
    bool LineCut() const { return lineCut_; }
    // True when no character is left (it may read ahead to find out).
    bool AtEnd();
    bool Failed() const { return failed_; }

private:
    void ReadMore();
    void Grow();

    InputFile& input_;
    // Left uninitialised: only characters read into it are ever looked at.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
    bool lineCut_ = false;
};

// A line as C string code sees it: up to its first NUL, without its LF.
// `hadLineEnd` tells whether the LF was there.
std::string_view LineText(std::string_view line, bool& hadLineEnd);

}  // namespace csvcore
