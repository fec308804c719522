/*
 * Joins each folder and the name by plain concatenation, so a folder must bring its own trailing
 * separator. The input path and base name are checked before the output path is built, and a
 * refusal leaves `paths` partly filled, so callers may use it only after true.
 */
#include "plugins/shell/ConvertPrologue.h"

#include "plugins/shell/FileNameParts.h"
#include "plugins/shell/TextBuffers.h"

namespace plugin_shell {

namespace {

// One byte of the buffer is kept for the NUL, so 259 characters still fit.
constexpr std::size_t kMaxPathLength = kPathBufferSize - 1;
// The converters keep the base name in a 256-byte buffer.
constexpr std::size_t kMaxBaseNameLength = 255;
constexpr std::size_t kMaxDatabaseNameLength = 31;

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

bool RefuseLongPath(char* message, const std::string& path) {
    WriteMessage(message, "ERROR: path too long: " + path);
    return false;
}

}  // namespace

bool PrepareConversion(const char* sourceFolder, const char* destinationFolder, const char* fileName,
                       const char* outputExtension, DatabaseNaming naming, char* message,
                       ConversionPaths& paths) {
    const std::string name = OrEmpty(fileName);
    FileNameParts parts = SplitFileName(name);

    paths.inputPath = std::string(OrEmpty(sourceFolder)) + name;
    if (paths.inputPath.size() > kMaxPathLength) return RefuseLongPath(message, paths.inputPath);
    if (parts.baseName.size() > kMaxBaseNameLength) return RefuseLongPath(message, name);

    paths.baseName = parts.baseName;
    std::string outputName = parts.baseName;
    // A base name of 40 characters becomes 27 + 4 = 31, so the database cut below leaves it whole
    // and both names agree.
    if (naming == DatabaseNaming::kBaseNameCut27Csv) outputName = outputName.substr(0, 27) + "_CSV";
    paths.databaseName = outputName.substr(0, kMaxDatabaseNameLength);

    paths.outputPath = std::string(OrEmpty(destinationFolder)) + outputName + OrEmpty(outputExtension);
    if (paths.outputPath.size() > kMaxPathLength) return RefuseLongPath(message, paths.outputPath);
    return true;
}

}  // namespace plugin_shell
