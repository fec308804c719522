/*
 * Turns engine stages into positions from 0 to 100. A stage sets the current range in
 * ProgressState, and a percent stage then places the position inside that range, so what a percent
 * means depends on the stage before it.
 */
#include "ProgressMap.h"

#include <cstdint>

#include "HostIo.h"

namespace tamarack {
namespace {

void SetRange(ProgressState& s, int low, int high) {
    s.low = s.position = low;
    s.high = high;
}

// Each further linked document or image takes half of what is left of its
// share, so the position keeps moving however many there are.
void NextPiece(ProgressState& s, int firstLow, int firstPosition, int shareEnd) {
    // The range still begins where the pass began, so this is the first piece: it keeps the upper
    // end already set.
    if (s.low == firstLow) {
        s.low = s.position = firstPosition;
        return;
    }
    s.low = s.position = s.high;
    // For linked documents the ranges run 1 to 12, 12 to 18, 18 to 21 and so on, never past 25.
    s.high = s.high + (shareEnd - s.high) / 2;
}

}  // namespace

int MapProgressStage(ProgressState& s, int stage, const void* argument) {
    using namespace ebook;
    switch (stage) {
    case kStageHtmlStart: SetRange(s, 0, 12); break;
    case kStageImagePass: SetRange(s, 25, 37); break;
    case kStageExtraRecords: SetRange(s, 50, 75); break;
    case kStageWriteAfterHtml: SetRange(s, 75, 100); break;
    case kStageDocImport:
    case kStagePlainText: SetRange(s, 0, 50); break;
    case kStageWriteAfterText: SetRange(s, 50, 100); break;
    case kStageLinkedDocument: NextPiece(s, 0, 1, 25); break;
    case kStageImage: NextPiece(s, 25, 26, 50); break;
    case kStagePercent: {
        std::int64_t percent = argument ? *static_cast<const std::int32_t*>(argument) : 0;
        // In the range 50 to 75, 40 percent gives 60. The 64-bit percent keeps the product from
        // overflowing.
        s.position = static_cast<int>(s.low + (s.high - s.low) * percent / 100);
        break;
    }
    default: s.position = -1; break;
    }
    if (s.position >= 0 && s.position <= 100 && s.report) s.report(s.sink, s.position, s.context.c_str());
    return 1;
}

}  // namespace tamarack
