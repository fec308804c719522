/*
 * Checks the three arguments, copies each folder into a fixed buffer with a closing backslash, and
 * finds the extension in the file name. The first problem found writes the message and ends the
 * work.
 */
#include "ConvertArguments.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kMessageSize = 256;

bool CopyFolder(const char* folder, char (&copy)[kPathBufferSize], char* message) {
    const size_t length = std::strlen(folder);
    // Testing for length 0 first keeps the index from going below zero.
    const bool needsBackslash = length == 0 || folder[length - 1] != '\\';
    if (length + (needsBackslash ? 1 : 0) >= kPathBufferSize) {
        std::snprintf(message, kMessageSize, "ERROR: path too long: %s", folder);
        return false;
    }
    std::memcpy(copy, folder, length + 1);
    EnsureTrailingBackslash(copy);
    return true;
}

}  // namespace

bool PrepareConvertArguments(const char* sourceFolder, const char* destinationFolder, const char* fileName,
                             ConvertArguments& out, char* message) {
    if (!sourceFolder || !destinationFolder || !fileName) {
        std::snprintf(message, kMessageSize, "ERROR: a folder or the file name to convert is missing.");
        return false;
    }
    if (!CopyFolder(sourceFolder, out.sourceFolder, message) ||
        !CopyFolder(destinationFolder, out.destinationFolder, message))
        return false;
    out.fileName = fileName;
    const char* dot = std::strrchr(fileName, '.');
    // Without a dot this points at the terminator. Either way it points into the caller's file
    // name, which must outlive the result.
    out.extension = dot ? dot : fileName + std::strlen(fileName);
    return true;
}
