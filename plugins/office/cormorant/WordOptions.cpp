/*
 * Moves the output format between WordOptions and a two-byte options record, accepting a loaded
 * record when its first byte is 1.
 */
#include "WordOptions.h"

#include "plugins/shell/OptionsFile.h"

bool LoadWordOptions(WordOptions& options) {
    // Set before the record is built, so a format byte the file lacks keeps this.
    options.format = kWordFormatText;
    plugin_shell::OptionsRecord record{options.valid, options.format};
    bool missing = plugin_shell::LoadOptionsRecord(record);
    if (missing) return true;
    options.valid = record[0];
    options.format = record[1];
    if (options.valid == 1) return false;
    options.valid = 0;
    options.format = kWordFormatText;
    return true;
}

bool SaveWordOptions(WordOptions& options) {
    options.valid = 1;
    plugin_shell::OptionsRecord record{options.valid, options.format};
    return plugin_shell::SaveOptionsRecord(record);
}
