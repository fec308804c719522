#pragma once
// Palm Desktop's user-data library (userdata.dll), imported by ordinal: the
// Palm Desktop root folder and the handheld users it knows. A length argument
// points to the buffer's size on the way in.
#include <cstdint>

#include "PlatformCall.h"

extern "C" {

// Ordinal 105: the root folder, ending with a backslash.
int32_t PALM_CALL UserDataGetRootFolder(char* buffer, int16_t* length);
// Ordinal 101: the number of users; 0 or less means none.
int16_t PALM_CALL UserDataGetUserCount(void);
// Ordinal 102: the id of the user at a 0-based index.
int32_t PALM_CALL UserDataGetUserId(int16_t index, uint32_t* id);
// Ordinal 103: the user's HotSync name.
int32_t PALM_CALL UserDataGetUserName(uint32_t id, char* buffer, int16_t* length);
// Ordinal 104: the user's folder name below the root folder.
int32_t PALM_CALL UserDataGetUserSubfolder(uint32_t id, char* buffer, int16_t* length);

}
