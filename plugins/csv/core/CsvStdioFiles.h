#pragma once
// Converter files on disk through the C library, which both the native build
// and the Windows DLLs have (paths are the host's ANSI strings).
#include "CsvConverterIo.h"

namespace csvcore {

// The output is written under the final name plus kStagingSuffix in the same
// folder and renamed when committed: the conduit installs only ".PDB",
// ".PRC" and ".PQA" files, so a half-written staging file is never taken
// for a database.
class StdioFiles : public ConverterFiles {
public:
    static constexpr const char* kStagingSuffix = ".lstmp";

    std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
    // The returned file refers to this object until it is committed.
    std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override;

    // Moves the finished file onto its final name, replacing an older file
    // of that name. The C library can only remove the old file first, which
    // loses it when the rename then fails; a Windows build replaces in one
    // step instead.
    virtual bool PutInPlace(const std::string& stagingPath, const std::string& finalPath);
};

}  // namespace csvcore
