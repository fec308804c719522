#pragma once
// The host services of the e-book engine over the Windows file, temporary
// file and heap functions.
#include "HostIo.h"

namespace tamarack {

// The constant table: user data null, progress always "continue".
const ebook::HostIoTable& Win32HostTable();

}  // namespace tamarack
