#pragma once
// The records HotSync Manager hands to the conduit's exports. Only the
// fields the conduit uses are given; the rest belong to HotSync Manager.
#include <cstdint>

namespace gannet {

enum SyncType : int32_t {
    kSyncInstallFiles = 3,
    kSyncDoNothing = 6,
    kSyncNoBookkeeping = 7,
};

// OpenConduit: a 32-bit sync type directly followed by the install folder
// as NUL-terminated text.
constexpr int kRunSyncTypeOffset = 0;
constexpr int kRunInstallFolderOffset = 4;

// ConfigureConduit: a 32-bit preference scope at byte 516 and a 32-bit sync
// type at byte 520; read and written by offset, never as a whole.
constexpr int kPrefScopeOffset = 516;
constexpr int kPrefSyncTypeOffset = 520;
constexpr int32_t kScopePermanent = 1;  // "Set as default"
constexpr int32_t kScopeTemporary = 2;

}  // namespace gannet
