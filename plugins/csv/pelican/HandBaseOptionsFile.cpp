/*
 * Converts the options to and from the byte record that the shell's file functions handle.
 */
#include "HandBaseOptionsFile.h"

#include "plugins/shell/OptionsFile.h"

csvcore::HandBaseOptions LoadHandBaseOptions() {
    // The record starts as the serialized defaults, so a load that leaves it untouched still
    // parses.
    auto defaults = csvcore::SerializeHandBaseOptions(csvcore::HandBaseOptions{});
    plugin_shell::OptionsRecord record(defaults.begin(), defaults.end());
    plugin_shell::LoadOptionsRecord(record);
    return csvcore::ParseHandBaseOptions(record.data(), record.size());
}

bool SaveHandBaseOptions(const csvcore::HandBaseOptions& options) {
    auto bytes = csvcore::SerializeHandBaseOptions(options);
    plugin_shell::OptionsRecord record(bytes.begin(), bytes.end());
    return plugin_shell::SaveOptionsRecord(record);
}
