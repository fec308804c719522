#pragma once
// Saves what a window shows on the screen as a PNG file, for people to
// look at after a test run.
#include <windows.h>

#include <string>

bool SaveWindowPng(HWND window, const std::string& path);
