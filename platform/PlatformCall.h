#pragma once
// Calling convention of the Palm Desktop, HotSync Manager and Sync Manager
// libraries and of the conduit exports: plain C functions whose caller
// removes the arguments (the only convention that also carries the variadic
// log call). It matters in the 32-bit build only; 64-bit Windows has one.
#define PALM_CALL __cdecl
