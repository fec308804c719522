#pragma once
// A plug-in's options file: a small fixed record kept beside the plug-in's
// library file. The plug-in encodes its record field by field into bytes
// (its first byte is the valid flag); these functions only move the bytes.
#include <cstdint>
#include <vector>

namespace plugin_shell {

using OptionsRecord = std::vector<std::uint8_t>;

// The folder of this plug-in library's own file, whatever it is named,
// followed by ThisPlugin().optionsFileName, written into `out` (260 bytes).
// False, with `out` empty, when the plug-in has no options file or the path
// does not fit: a shortened path would name another file.
bool GetOptionsFilePath(char* out);

// Sets the valid flag and writes the record whole ("wb"). Returns false when
// saved and true when the file could not be created or written; a file
// written only in part is removed, so the next load falls back to defaults.
bool SaveOptionsRecord(OptionsRecord& record);

// `record` holds the defaults on entry; the file's bytes replace them from
// the start (a shorter file leaves the rest at their defaults, a longer one
// is read only as far as the record goes). Returns false when the file was
// read and true when it could not be opened.
bool LoadOptionsRecord(OptionsRecord& record);

}  // namespace plugin_shell
