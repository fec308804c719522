#pragma once
// A Java server calls the library from many threads, while the plug-in
// list and the plug-ins' own state serve one conversion at a time: every
// export holds this lock for its whole run. Recursive, so a plug-in that
// calls back into the library on the same thread does not deadlock.
#include <mutex>

std::recursive_mutex& BridgeLock();
