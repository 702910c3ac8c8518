// The modal windows of the plug-in host and of Save As run through one
// function, so that tests can drive them (SetPlugInDialogHookForTesting).
#pragma once

class wxDialog;

// The hook's answer when one is set, else the window's own modal loop.
int RunPlugInModal(wxDialog* dialog);
