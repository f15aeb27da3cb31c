// FXRegistry: the application's settings with a home on disk. It reads the settings files that
// apply to the application when it starts and writes its own entries back when it ends:
//
//     <dir>/Desktop                 settings for every application
//     <dir>/<vendor>/<vendor>       settings of the vendor's applications
//     <dir>/<vendor>/<application>  the application's own settings (without a vendor key:
//                                   <dir>/<application>)
//
// read takes <dir> from "FXDIR", else the first "fxrc" found along "/etc:/usr/lib:/usr/local/lib"
// (through the path root) or along "PATH", and always the user's "~/.fxrc", whose entries are
// read marked so that write saves them again. write saves the marked entries into the user's
// directory, through a temporary file moved over the old one.
#pragma once

#include "toolkit/settings/fx_settings.h"
#include "toolkit/text/fx_string.h"

class FXRegistry : public FXSettings {
public:
    // Empty settings with the application's and the vendor's key (either may be empty).
    explicit FXRegistry(const FXString& applicationKey = FXString(),
                        const FXString& vendorKey = FXString());

    // Reads the settings files in the order above; true when any file was read.
    virtual bool read();
    // Saves the marked entries when the settings are modified (true at once when they are not);
    // false without an application key. The directories "~/.fxrc" and "~/.fxrc/<vendor>" are
    // made (mode 0777) when missing; a problem with them is warned ("%s: is not a directory.\n",
    // "%s: unable to create directory.\n"), and so is a failed move of the written file over
    // the old one ("Unable to save registry.\n"). The settings stay modified after a failure.
    virtual bool write();

    // Reads the files of one directory: Desktop (unmarked), then the vendor's file (unmarked)
    // and the application's (with the mark); true when any of them could be opened.
    bool readFromDir(const FXString& directory, bool mark);

protected:
    // The settings written to a temporary file beside the file ("<file>_<process id>") through
    // the file primitives; settings without any section give an empty file. False (nothing
    // left behind) when writing fails.
    bool writeTemporary(const FXString& file, FXString& temporary);
    // The temporary file moved over the file; false (the temporary removed, the file as it
    // was) when that fails.
    bool replaceWith(const FXString& temporary, const FXString& file);

    FXString applicationKey_;
    FXString vendorKey_;
};
