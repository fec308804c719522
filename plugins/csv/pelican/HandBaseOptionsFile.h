#pragma once
// "hb.opt" beside pelican.dll, read at the start of every conversion and by
// the configuration dialog.
#include "HanDBaseOptions.h"

// The stored options, or the defaults when the file cannot be read.
csvcore::HandBaseOptions LoadHandBaseOptions();
// False when saved, true when the file could not be written.
bool SaveHandBaseOptions(const csvcore::HandBaseOptions& options);
