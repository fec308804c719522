// The stand-in common library: the initialisation call is only recorded.
#include "PalmDesktopCommon.h"
#include "SimFolder.h"

extern "C" int32_t PALM_CALL InitPdcmn5DLL(void) {
    return palmsim::Guarded(0, [] {
        palmsim::AppendTrace("pdcmn21", "InitPdcmn5DLL");
        return 0;
    });
}
