#pragma once
// The first steps of every converter's Convert: the input and output paths
// and the handheld database name, all derived from the file name the host
// passes (a bare name without folder).
#include <string>

namespace plugin_shell {

enum class DatabaseNaming {
    // The base name cut to 31 characters; the output file keeps it whole.
    kBaseNameCut31,
    // The base name cut to 27 characters and "_CSV" appended; the output
    // file takes that name too.
    kBaseNameCut27Csv,
};

struct ConversionPaths {
    std::string inputPath;     // source folder + file name
    std::string outputPath;    // destination folder + name + output extension
    std::string baseName;      // the file name without its extension
    std::string databaseName;  // at most 31 characters
};

// Fills `paths`; false, with the reason in the message buffer, when a path
// would not fit the 260-byte buffers of the hosts and the converters. A
// path cut short would name a different file, so it is refused instead.
// Null arguments count as empty texts. The message buffer is not otherwise
// touched: clearing it is the caller's choice.
bool PrepareConversion(const char* sourceFolder, const char* destinationFolder, const char* fileName,
                       const char* outputExtension, DatabaseNaming naming, char* message,
                       ConversionPaths& paths);

}  // namespace plugin_shell
