// The stand-in user-data library: the users that the simulated Palm Desktop's
// set-up wrote under the simulation's registry key.
#include <windows.h>

#include <cstring>

#include "SimFolder.h"
#include "UserData.h"

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kNoSuchUser = 1;
constexpr int32_t kBufferTooSmall = 2;
constexpr int32_t kBadArgument = 3;
constexpr int32_t kFailed = 4;

// Copies as much as fits with its NUL; *length becomes the text's length.
int32_t Give(const std::string& text, char* buffer, int16_t* length) {
    // A size of zero or less is refused before it is used, so room is at least 1 and room - 1
    // below cannot wrap around.
    if (!buffer || !length || *length <= 0) return kBadArgument;
    size_t room = static_cast<size_t>(*length);
    // The NUL needs a place too, so a text exactly as long as the buffer loses its last character.
    // With room 4, "Ann Example" is cut to "Ann".
    size_t count = text.size() < room ? text.size() : room - 1;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    *length = static_cast<int16_t>(count);
    // After a cut, *length holds the number of characters copied, so a caller cannot learn from it
    // how large a buffer to bring.
    return count == text.size() ? kOk : kBufferTooSmall;
}

// The result points into the caller's vector and is valid only as long as that vector lives
// unchanged.
const palmsim::SimUser* FindUser(const std::vector<palmsim::SimUser>& users, uint32_t id) {
    for (const palmsim::SimUser& user : users)
        if (user.id == id) return &user;
    return nullptr;
}

void Trace(const std::string& text) { palmsim::AppendTrace("userdata", text); }

// An unknown id gives an empty text.
int32_t GiveUserField(const char* call, std::string palmsim::SimUser::*field, uint32_t id, char* buffer,
                      int16_t* length) noexcept {
    return palmsim::Guarded(kFailed, [&] {
        Trace(std::string(call) + " " + std::to_string(id));
        std::vector<palmsim::SimUser> users = palmsim::ReadSimUsers();
        const palmsim::SimUser* user = FindUser(users, id);
        // Give also runs for an unknown id, so that the buffer is emptied and *length set to 0.
        // The next line then replaces its result with kNoSuchUser, even if the buffer itself was
        // refused.
        int32_t result = Give(user ? user->*field : std::string(), buffer, length);
        return user ? result : kNoSuchUser;
    });
}

}  // namespace

extern "C" {

int32_t PALM_CALL UserDataGetRootFolder(char* buffer, int16_t* length) {
    return palmsim::Guarded(kFailed, [&] {
        Trace("GetRootFolder");
        return Give(palmsim::ReadSimRoot(), buffer, length);
    });
}

int16_t PALM_CALL UserDataGetUserCount(void) {
    return palmsim::Guarded<int16_t>(0, [&] {
        Trace("GetUserCount");
        return static_cast<int16_t>(palmsim::ReadSimUsers().size());
    });
}

int32_t PALM_CALL UserDataGetUserId(int16_t index, uint32_t* id) {
    return palmsim::Guarded(kFailed, [&] {
        Trace("GetUserId " + std::to_string(index));
        // The users are read again on each call, so an index is only good until the next set-up
        // changes the list.
        std::vector<palmsim::SimUser> users = palmsim::ReadSimUsers();
        if (!id) return kBadArgument;
        // With two users, indexes 0 and 1 are valid and 2 is refused, leaving *id as it was.
        if (index < 0 || static_cast<size_t>(index) >= users.size()) return kNoSuchUser;
        *id = users[static_cast<size_t>(index)].id;
        return kOk;
    });
}

int32_t PALM_CALL UserDataGetUserName(uint32_t id, char* buffer, int16_t* length) {
    return GiveUserField("GetUserName", &palmsim::SimUser::name, id, buffer, length);
}

int32_t PALM_CALL UserDataGetUserSubfolder(uint32_t id, char* buffer, int16_t* length) {
    return GiveUserField("GetUserSubfolder", &palmsim::SimUser::folder, id, buffer, length);
}

}  // extern "C"
