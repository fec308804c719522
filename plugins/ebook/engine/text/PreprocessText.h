#pragma once
// Plain text and Doc text on their way into the text stream: line-break and
// tab settings applied chunk by chunk, with bookmark offsets moved along.
#include <cstddef>
#include <cstdint>

#include "ConversionRequest.h"

namespace ebook {

constexpr std::size_t kMaxBookmarks = 1024;

struct Bookmark {
    std::uint32_t offset;  // input offset, then output position
    std::uint32_t index;   // place in reading order
};

struct BookmarkTable {
    std::uint32_t count;
    Bookmark entries[kMaxBookmarks];
};

struct TextOptions {
    std::int32_t removeCR = 0;
    std::int32_t removeLF = 0;
    std::int32_t convertCRtoLF = 0;
    std::int32_t singleBreakSpaces = kOptionOff;
    std::int32_t tabLineBreaks = kOptionOff;
    std::int32_t tabSpaces = kOptionOff;
};

TextOptions TextOptionsOf(const OptionBlock& options);

enum BreakState : int { kInText = 0, kHeldCR = 1, kHeldLF = 2, kHeldCRLF = 3, kBreakRun = 4 };

struct PreprocessState {
    int state = kInText;
    std::uint32_t inputCount = 0;
    std::uint32_t outputPosition = 0;
    std::int64_t nextBookmarkOffset = -1;  // -1: none
    std::uint32_t nextBookmark = 0;
    BookmarkTable* bookmarks = nullptr;  // sorted by offset; Doc import only
    const HostIoTable* host = nullptr;
    HostFile* output = nullptr;
    TextOptions options;
};

void InitPreprocessState(PreprocessState& state, const HostIoTable& host, HostFile* output,
                         const TextOptions& options, BookmarkTable* bookmarks);

// One chunk; the state carries to the next. 1 done, 0 a write failed.
int PreprocessText(PreprocessState& state, const std::uint8_t* bytes, std::size_t length);

// After the last chunk: bookmarks that lie past the text point at its end,
// so a reader never jumps out of the book.
void FinishBookmarks(PreprocessState& state);

}  // namespace ebook
