#pragma once
// The input side of the HTML conversion: one document read byte by byte
// through a 1024-byte window (or, for a moment, a string in memory), cut
// into text runs, tags, attributes and comments.
#include <cstddef>
#include <cstdint>

#include "DocumentBuilder.h"

namespace ebook {

// Why a text reader stopped. A full buffer is told apart from a '<', so a
// run that fills up with a decoded "&lt;" is not taken for a tag.
enum class RunEnd { kFull, kTag, kEnd };

int NextInputByte(DocumentBuilder& b);
int UngetInputBytes(DocumentBuilder& b, int n);
std::uint32_t GetInputPosition(const DocumentBuilder& b);
void SetInputPosition(DocumentBuilder& b, std::uint32_t position);
void BeginStringInput(DocumentBuilder& b, const char* text, std::uint32_t length);
void EndStringInput(DocumentBuilder& b);
int SkipInputSpace(DocumentBuilder& b);
// Reads the input's first bytes ahead, from its start, and gives how many
// there are (none when the read fails): those who tell a document's kind
// look at them, and the tokenizer starts from them without reading again.
std::size_t ReadInputHead(DocumentBuilder& b, const std::uint8_t*& head);
bool IsHtmlSpace(int c);

int ReadTokenUntil(DocumentBuilder& b, const char* stopSet, char* buffer, std::size_t max);
int ReadTokenToQuote(DocumentBuilder& b, int quote, char* buffer, std::size_t max);
int ReadValueUntil(DocumentBuilder& b, const char* stopSet, char* buffer, std::size_t max);
int ReadValueToQuote(DocumentBuilder& b, int quote, char* buffer, std::size_t max);
int DecodeEntity(DocumentBuilder& b);

RunEnd ReadText(DocumentBuilder& b, std::int32_t& spaceFlag, std::uint8_t* buffer, std::size_t max,
                std::size_t& length);
RunEnd ReadPreformattedText(DocumentBuilder& b, std::uint8_t* buffer, std::size_t max, std::size_t& length);

// After a '<': the tag's name and attributes, or a whole comment.
int ReadTag(DocumentBuilder& b);
// Whether "</" and the element's name follow; consumed only when they do.
bool MatchEndTag(DocumentBuilder& b, int tagId);

// Attribute text, with its entities decoded and its white space collapsed,
// as text of the document.
bool InsertText(DocumentBuilder& b, const char* text);

inline const char* GetAttribute(const DocumentBuilder& b, int attributeId) {
    for (int i = 0; i < b.attributeCount; ++i)
        if (b.attributes[i].id == attributeId) return b.attributes[i].value;
    return nullptr;
}
// 0 LEFT, 1 CENTER, 2 RIGHT; -1 absent or anything else.
int GetAlignAttribute(const DocumentBuilder& b);

}  // namespace ebook
