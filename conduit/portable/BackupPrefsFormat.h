#pragma once
// The parts of the Duskwater backup product's "DW.prf" that the conduit uses,
// decoded from the file's bytes. Portable, so the fuzzer and the native tests
// run the very code the conduit runs.
#include <cstddef>
#include <cstdint>
#include <string>

namespace gannet {

// Turns on the plug-in host's verbose log entries.
constexpr uint8_t kBackupFlagVerbose = 0x10;

struct BackupPrefs {
    std::string backupName;  // the last component of the path line, as written
    uint8_t flags = 0;
};

// How much of the file the decoder can ever use: a path line of at most 259
// characters and the flag byte, each of which may be CR LF on disk. Reading
// this much of a longer file decodes the same as reading all of it.
constexpr size_t kBackupPrefsBytesUsed = 1024;

// Read as the Windows C library's text mode hands the file out (CR LF is one
// line end, Ctrl-Z ends the file): a path line of at most 259 characters
// whose last character, the line end, is cut off, then the flag byte. Empty
// input gives an empty name and no flags; the name lines after the flag byte
// are not read.
BackupPrefs DecodeBackupPrefs(const uint8_t* data, size_t size);

// The backup folder's name below the user folder, ending in a backslash:
// the name from "DW.prf" when it is one plain folder name (a trailing
// backslash allowed), else "Backup\". The installed files are moved there
// and a scratch folder beside it is deleted, so no other name may lead out
// of the user folder.
std::string BackupFolderName(const std::string& backupName);

}  // namespace gannet
