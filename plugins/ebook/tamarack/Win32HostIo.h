#pragma once
// The host services of the e-book engine over the Windows file, temporary
// file and heap functions.
#include "ConvertDocument.h"
#include "HostIo.h"

namespace tamarack {

// The constant table: user data null, progress always "continue".
const ebook::HostIoTable& Win32HostTable();

// The engine's built-in converters and clock, with the finished database
// put in place in one step (an older book is never removed first).
ebook::EngineEnvironment Win32Environment();

}  // namespace tamarack
