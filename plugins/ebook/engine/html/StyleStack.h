#pragma once
// The stack of open elements that decides the style of the text.
#include <cstdint>

#include "TextStyle.h"

namespace ebook {

// Style ids of the stack entries; each element pushes its own.
enum StyleId : std::int32_t {
    kStyleA = 0, kStyleAddress = 1, kStyleBold = 2, kStyleBaseFont = 3, kStyleBig = 4, kStyleBlink = 5,
    kStyleBlockQuote = 6, kStyleCenter = 7, kStyleCite = 8, kStyleCode = 9, kStyleDir = 10, kStyleDiv = 11,
    kStyleDd = 12, kStyleDl = 13, kStyleEm = 14, kStyleFont = 15, kStyleH1 = 16, kStyleH6 = 21, kStyleI = 22,
    kStyleKbd = 23, kStyleLi = 24, kStyleMenu = 25, kStyleOl = 26, kStyleP = 27, kStyleUnused = 28,
    kStylePre = 29, kStyleS = 30, kStyleSmall = 31, kStyleStrike = 32, kStyleStrong = 33, kStyleSub = 34,
    kStyleSup = 35, kStyleTable = 36, kStyleTd = 37, kStyleTh = 38, kStyleTr = 39, kStyleTt = 40,
    kStyleU = 41, kStyleUl = 42, kStyleVar = 43, kStyleXmp = 44,
};

constexpr int kStyleStackSize = 256;

struct StyleEntry {
    std::int32_t id;
    std::int32_t first;
    std::int32_t second;
    std::int32_t third;
};

struct StyleStack {
    std::int32_t count = 0;
    StyleEntry entries[kStyleStackSize];
    TextStyle current;  // the last style handed out
    // Most runs of text follow one another under the same entries: the
    // style they make is kept until an entry changes.
    TextStyle computed;
    bool computedValid = false;
    bool currentValid = false;  // `current` is the style the entries make
};

void ResetStyleStack(StyleStack& stack);
// Every push is ignored while the stack is full.
void PushStyle(StyleStack& stack, std::int32_t id);
void PushStyleWithArg(StyleStack& stack, std::int32_t id, std::int32_t first);
void PushFontStyle(StyleStack& stack, std::int32_t id, std::int32_t relative, std::int32_t size,
                   std::int32_t weight);
void PushListStyle(StyleStack& stack, std::int32_t id, std::int32_t type, std::int32_t start);
bool RemoveStyle(StyleStack& stack, std::int32_t id);
bool PopListStyle(StyleStack& stack);
void StartListItem(StyleStack& stack, std::int32_t type, std::int32_t value);
void EndListItem(StyleStack& stack);
void ClearItemMarker(StyleStack& stack);
void PushDefinition(StyleStack& stack);
void PopDefinition(StyleStack& stack);
bool PopDefinitionList(StyleStack& stack);
void PopBlockStyle(StyleStack& stack);
void PopTableStyles(StyleStack& stack);
void PopCellStyles(StyleStack& stack);
void PopRowStyles(StyleStack& stack);
int CountLists(const StyleStack& stack);
void ComputeStyle(const StyleStack& stack, TextStyle& style);
// Computes the style and stores it in `style` when it differs.
bool UpdateStyle(StyleStack& stack, TextStyle& style);

}  // namespace ebook
