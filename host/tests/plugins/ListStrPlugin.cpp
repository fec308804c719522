// Offers its extensions both as a separated string and as an array; hosts
// ask for the string first.
#include <cstring>

#include "PluginApi.h"

extern "C" {

void LS_PLUGIN_CALL GetConversionListStr(char* buffer) { std::strcpy(buffer, "|.a|.b;;.c,"); }

StringArray* LS_PLUGIN_CALL GetConversionList() {
    auto* list = new StringArray;
    list->Add(".not-asked");
    return list;
}
}
