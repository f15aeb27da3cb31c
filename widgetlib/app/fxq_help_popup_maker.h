// The help popup as the application's help-popup maker. The popup shows page markup, so its
// library (the rich-text engine) comes into a program only through this installer: a program
// that shows context help calls it once at start-up.
#pragma once

// Installs the maker in fxqdialogmakers().helpPopup.
void FXQInstallHelpPopup();
