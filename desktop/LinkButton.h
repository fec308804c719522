#pragma once
// Owner-drawn buttons that show a web address and open it, and the Help
// button, shared by the main window and the dialogs it opens.
#include <windows.h>

// Draws the control's caption as an underlined blue link (WM_DRAWITEM).
void DrawLinkButton(HWND dialog, int controlId, const DRAWITEMSTRUCT* item);
// Opens the control's caption with the shell's "open" verb.
void OpenLinkButton(HWND dialog, int controlId);

// The window that owns help: the program's main window while one is open.
void SetAppMainWindow(HWND window);
HWND AppMainWindow();
// Shows "Lodestow.chm" beside the program; where HTML Help shows nothing
// (missing file, or no HTML Help on the system) opens "LSManual.html". When
// neither opens, a box owned by the window whose Help button was pressed
// names the files looked for.
void OnHelpButton(HWND asking);

// The folder of the program's own file, with its trailing backslash.
void ProgramFolder(char* out);
