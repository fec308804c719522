#pragma once
// The progress window of the conversion under way, driven by the plug-ins'
// progress reports.
#include "PluginApi.h"
#include "ProgressDlg.h"

// Created on first use with its parts hidden; null when it cannot be made.
CLSProgressDlg* GetProgressDialog();
// Deletes the window and its object and clears *dialog; nothing when null.
void DestroyProgressDialog(CLSProgressDlg** dialog);
// Destroys the module's own window at the end of a conversion.
void DestroyConversionProgress();

extern "C" int LS_PLUGIN_CALL ConversionProgress(int step, int total, const char* text);
