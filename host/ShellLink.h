#pragma once
// Shell links (".lnk" files) to documents whose conversion is deferred.
// Each call initialises COM for itself on the calling thread and ends that
// initialisation on every way out.
#include <windows.h>

#include <cstdint>

struct ShellLinkInfo {
    char path[260];         // the link's target
    char description[260];
    char iconPath[260];
    uint16_t hotkey;        // as the shell encodes it
    uint16_t iconIndex;     // low 16 bits of the shell's value
};

// True when a lower-case copy of the name (its first 259 characters)
// contains ".lnk" anywhere.
bool IsShortcut(const char* fileName);
// Writes the link file; E_FAIL for a null info, otherwise the first failing
// shell call's error or the result of saving.
HRESULT CreateShortcut(const char* linkPath, const ShellLinkInfo* info);
// Loads and resolves the link and, when info is given, fills it (target as
// its short 8.3 form). Fails, info untouched, when the target no longer
// exists, even where the shell itself reports success.
HRESULT ResolveShortcut(const char* linkPath, ShellLinkInfo* info);
// The flags ResolveShortcut hands to the shell's resolve step. The conduit
// build (ShellLinkConduit.cpp) never lets the shell show a window: the
// HotSync thread would wait on it. The desktop build (ShellLinkDesktop.cpp)
// lets the shell ask the user for a target that has moved.
DWORD ShortcutResolveFlags();
