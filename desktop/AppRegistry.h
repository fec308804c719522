#pragma once
// The program's own values under HKEY_CURRENT_USER "Software\Lodestow".
#include <windows.h>

extern const char* const kAppKey;

// Reads at most 255 bytes into buffer (at least 255 bytes long) and ends
// the text after them, at most 254 characters.
bool ReadAppString(const char* name, char* buffer);
// REG_SZ of the text's characters, without the terminating NUL, as the
// values have always been stored.
bool WriteAppString(const char* name, const char* text);
bool ReadAppDword(const char* name, DWORD* value);
bool WriteAppDword(const char* name, DWORD value);
