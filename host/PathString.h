#pragma once
// Path-string helpers on caller buffers. Portable: no file system access
// except through the lookup that ExpandLongPath is given.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

constexpr size_t kPathBufferSize = 260;  // MAX_PATH: at most 259 characters and a NUL

// A backslash or a forward slash.
bool IsPathSeparator(char c);

// Appends a backslash unless the path already ends in one (an empty path
// becomes "\"); the buffer must have room for one more character.
char* EnsureTrailingBackslash(char* path);
// Removes one trailing backslash, if any.
char* RemoveTrailingBackslash(char* path);
// Just after the last backslash that is not the final character; the whole
// string when there is none. "C:\a\b\" gives "b\".
char* FindLastComponent(char* path);
const char* FindLastComponent(const char* path);
// Cuts the path after the last backslash that is not the final character, so
// that "C:\a\b" and "C:\a\b\" both become "C:\a\"; unchanged without one.
char* TruncateToParent(char* path);

// A name Windows keeps for a device whatever folder it stands in: CON, PRN,
// AUX, NUL, CONIN$, CONOUT$, COM1-COM9, LPT1-LPT9 (any case), alone or
// before an extension or trailing spaces.
bool IsDeviceName(std::string_view name);
// One name of a file or folder that stays inside the folder it is joined
// to, and one Windows lets a folder take: not empty, no separator, control
// character or any of : * ? " < > |, not made only of dots and spaces ("."
// and ".."), not a device name.
bool IsPlainName(const std::string& name);

// ".PRC", ".PDB" or ".PQA" in any case: a Palm file, installed as it is and
// never converted.
bool IsInstallableExtension(const char* extension);

// Writes first followed by second into out (size bytes). A result that does
// not fit is refused, never cut into another path: out is emptied and the
// result is false.
bool JoinPath(char* out, size_t size, const char* first, const char* second);

// Asks the file system for the stored name of the entry a path names (the
// path may hold wildcards: the first match). False when nothing matches.
using StoredNameLookup = std::function<bool(const std::string& path, std::string& storedName)>;

// The path with each existing component, from the left, replaced by its
// stored name; everything from the first missing component on stays as
// given. A drive ("X:") or a UNC server ("\\server") at the start is kept
// as given, and a path without a separator after it is returned unchanged.
// A replacement that would make the path longer than maxLength characters
// is not made, so the result always names the same file as the input.
std::string ExpandLongPath(const std::string& path, const StoredNameLookup& lookup,
                           size_t maxLength = kPathBufferSize - 1);
