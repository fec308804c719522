// Yardsticks for the tools' start-up time, GUI programs of the same build
// that do nothing: the bare one loads no window library at all; with
// LS_TAKE_MESSAGE_QUEUE it does the least every window program does, which
// is to take its message queue (and so load the window library).
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
#ifdef LS_TAKE_MESSAGE_QUEUE
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
#endif
    return 0;
}
