/*
 * Resolve flags that permit dialogs, linked in place of ShellLinkConduit.cpp.
 */
#include <shlobj.h>

#include "ShellLink.h"

DWORD ShortcutResolveFlags() { return SLR_ANY_MATCH; }
