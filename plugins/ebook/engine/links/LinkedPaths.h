#pragma once
// Which paths a linked document or image may be opened from. A link names
// whatever its author wrote, so only paths that cannot reach beyond the
// source's own disks and share are opened: never a device, a stream, a path
// that depends on the current folder or drive, or another machine.
namespace ebook {

// True for a full drive path, or for a path under the same network share
// as the source; false for everything else.
bool IsOpenableLinkedPath(const char* path, const char* sourcePath);

}  // namespace ebook
