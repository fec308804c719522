#pragma once
// Drives a dialog as a person would: a second thread finds the window and
// clicks, while the test's thread runs the dialog's message loop.
#include <windows.h>

#include <functional>
#include <string>

namespace testkit {

// Runs the modal dialog on this thread while a second thread waits for the
// window with the title, runs the actions on it and then cancels whatever
// is still open.
void DriveDialog(const std::string& title, const std::function<void(HWND)>& actions,
                 const std::function<void()>& runModal);
// Sends a click of the control and returns when its handler has.
void Click(HWND dialog, int id);
// Picks a combo entry as a person would: the selection, then its notification.
void PickComboEntry(HWND dialog, int id, int index);
std::string ComboText(HWND dialog, int id);

}  // namespace testkit
