#pragma once
// The engine's progress stages turned into the host's percentages.
#include <string>

namespace tamarack {

struct ProgressState {
    int position = 0;  // 0-100, -1: none
    int low = 0;
    int high = 0;
    std::string context;  // the source's base name
    // Passes a position on to the host; null when the host gave no callback.
    void (*report)(void* sink, int position, const char* context) = nullptr;
    void* sink = nullptr;
};

// Always 1: the host's answer is not passed on, so the engine is never
// asked to cancel.
int MapProgressStage(ProgressState& state, int stage, const void* argument);

}  // namespace tamarack
