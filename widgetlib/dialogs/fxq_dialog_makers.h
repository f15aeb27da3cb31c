// The error dialog, the wait windows and the password dialog as the application's dialog makers.
// The dialogs need the explorer bar's buttons and the icon animation, which lie above the
// application class, so a program that shows them calls the installer once at start-up.
#pragma once

// Installs the makers in fxqdialogmakers(): errorDialog, progressDialog, splashDialog,
// progressView and passwordDialog.
void FXQInstallDialogs();
