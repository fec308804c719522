#pragma once
// Saves what a window shows on the screen as a PNG file, for people to
// look at after a test run.
#include <windows.h>

#include <string>

namespace testkit {

bool SaveWindowPng(HWND window, const std::string& path);

// Brings the window forward, repaints it and saves it as <name>.png in the
// build's screenshots folder; a failed save fails the running test.
void SaveScreenshot(HWND window, const std::string& name);

}  // namespace testkit
