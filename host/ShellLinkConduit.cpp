/*
 * Resolve flags without dialogs; link this or ShellLinkDesktop.cpp, not both.
 */
#include <shlobj.h>

#include "ShellLink.h"

DWORD ShortcutResolveFlags() { return SLR_NO_UI | SLR_ANY_MATCH; }
