#pragma once
// Everything that puts a file where the next HotSync operation finds it.
#include <windows.h>

#include "PathString.h"

#include <string>
#include <vector>

// 0 when something was queued for the user (the install list is read
// again), 1 when nothing was or a plug-in library was installed instead.
int QueueFileForUser(const char* path, int userIndex);
int QueueFilesForUser(const std::vector<std::string>& paths, int userIndex);
// Both 0 when done and 1 when not: a user index outside the table is
// refused with a message, and a failed conversion reports its own.
int DeferTranslation(int userIndex, const char* baseName, const char* documentPath);
int TranslateNow(int userIndex, HMODULE plugin, const char* baseName, const char* extension, const char* drive,
                 const char* folder);
// 1 copied, 0 not; the copy's attributes are set to normal, so a read-only
// original does not make a copy the conduit cannot delete.
int CopyFileNormal(const char* source, const char* destination, BOOL failIfExists);
