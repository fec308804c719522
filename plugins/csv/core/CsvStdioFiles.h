#pragma once
// Converter files on disk through the C library, which both the native build
// and the Windows DLLs have (paths are the host's ANSI strings).
#include "CsvConverterIo.h"

namespace csvcore {

// The output is written under its scratch name (plugins/shell/ScratchFile.h) and
// renamed when committed.
class StdioFiles : public ConverterFiles {
public:
    std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
    // The returned file refers to this object until it is committed.
    std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override;
    std::unique_ptr<OutputFile> CreateInPlace(const std::string& path) override;
    bool Remove(const std::string& path) override;

    // Moves the finished file onto its final name, replacing an older file
    // of that name.
    virtual bool PutInPlace(const std::string& stagingPath, const std::string& finalPath);
};

}  // namespace csvcore
