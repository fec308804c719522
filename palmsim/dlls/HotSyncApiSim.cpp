// The stand-in HotSync API library: the call is only recorded, so that tests
// see when a restart of HotSync Manager was asked for.
#include "HotSyncApi.h"
#include "SimFolder.h"

extern "C" int32_t PALM_CALL HotSyncControl(int32_t command, int32_t option) {
    return palmsim::Guarded(0, [&] {
        palmsim::AppendTrace("hsapi", "HotSyncControl " + std::to_string(command) + " " + std::to_string(option));
        return 0;
    });
}
