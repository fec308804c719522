/*
 * Keeps the conduit's module handle, falling back to the process's executable until one is set.
 */
#include "ConduitModule.h"

namespace gannet {

namespace {
HINSTANCE g_module = nullptr;
}

HINSTANCE ConduitModule() { return g_module ? g_module : GetModuleHandleA(nullptr); }

void SetConduitModule(HINSTANCE module) { g_module = module; }

}  // namespace gannet
