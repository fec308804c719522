// Any bytes as "DW.prf": the decoder reads only what it was given, the part
// of the file the conduit reads decodes the same as the whole file, and the
// folder name that comes out never leads out of the user folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BackupPrefsFormat.h"
#include "PathString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so a read past it is seen.
    const std::vector<uint8_t> bytes(data, data + size);
    const gannet::BackupPrefs whole = gannet::DecodeBackupPrefs(bytes.data(), bytes.size());
    const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + std::min(size, gannet::kBackupPrefsBytesUsed));
    const gannet::BackupPrefs read = gannet::DecodeBackupPrefs(head.data(), head.size());
    if (read.backupName != whole.backupName || read.flags != whole.flags) __builtin_trap();
    if (whole.backupName.size() >= kPathBufferSize - 1) __builtin_trap();

    const std::string folder = gannet::BackupFolderName(whole.backupName);
    if (folder.size() < 2 || folder.back() != '\\' || !IsPlainName(folder.substr(0, folder.size() - 1)))
        __builtin_trap();
    return 0;
}
