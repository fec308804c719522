#pragma once
// The three applications the stand-in plays, under the ProgIDs the plug-ins
// create, each with a class id of our own. Shared by the stand-in and the
// tests that register it.
#include <windows.h>

#include <string>

namespace officesim {

struct SimApp {
    const char* name;    // first argument of the stand-in's command line
    const char* progId;  // what the plug-in asks for
    CLSID clsid;
};

// {5A1D0E11-6C2B-4F3A-9D41-0C0FF1CE0001} and following: ours, not Office's.
inline const SimApp kSimApps[] = {
    {"word", "Word.Application", {0x5a1d0e11, 0x6c2b, 0x4f3a, {0x9d, 0x41, 0x0c, 0x0f, 0xf1, 0xce, 0x00, 0x01}}},
    {"powerpoint", "PowerPoint.Application",
     {0x5a1d0e11, 0x6c2b, 0x4f3a, {0x9d, 0x41, 0x0c, 0x0f, 0xf1, 0xce, 0x00, 0x02}}},
    {"excel", "Excel.Application", {0x5a1d0e11, 0x6c2b, 0x4f3a, {0x9d, 0x41, 0x0c, 0x0f, 0xf1, 0xce, 0x00, 0x03}}},
};

inline std::string ClsidText(const CLSID& id) {
    char text[40];
    wsprintfA(text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2, id.Data3,
              id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

}  // namespace officesim
