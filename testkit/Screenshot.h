#pragma once
// Saves what a window shows on the screen as a PNG file, for people to
// look at after a test run.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// What a window shows on the screen: rows from the top, each pixel
// 0x00RRGGBB. Empty when the screen cannot be read.
struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};
ScreenPixels CaptureWindow(HWND window);

bool SaveWindowPng(HWND window, const std::string& path);

// Brings the window forward, repaints it and saves it as <name>.png in the
// build's screenshots folder; a failed save fails the running test.
void SaveScreenshot(HWND window, const std::string& name);

}  // namespace testkit
