// Path functions of the toolkit on FXString paths: "/" separates the parts, and a prefix of a
// letter and ":" (a drive) is recognised where a path begins.
#pragma once

#include "toolkit/text/fx_string.h"

// The working directory; a fatal error ("fxgetcurrentdir: failed.\n") when it cannot be read.
FXString fxgetcurrentdir();
// The environment's "HOME", read on first use and kept (empty when unset).
FXString fxgethomedir();

// A leading "~" that is the whole path or is followed by "/" becomes the home directory.
FXString fxexpandpath(const FXString& path);
// Keeps a leading "/" (after a drive), drops "." parts and empty parts, lets ".." remove the part
// before it, and joins the rest with "/". A ".." with nothing before it is dropped in an absolute
// path and kept in a relative one.
FXString fxsimplifypath(const FXString& path);
// An absolute file (after "~" expansion) simplified; otherwise base (the working directory when
// base is empty), "/" and the file, simplified.
FXString fxabsolutepath(const FXString& base, const FXString& file);
// The first existing file among the file itself when it is absolute, or each directory of the
// ":"-separated list with the file, resolved against the working directory (an empty entry is
// the working directory); empty when none exists.
FXString fxsearchpath(const FXString& pathlist, const FXString& file);

// The part after the last "/" (and after a drive prefix).
FXString fxfilename(const FXString& path);
// The file name without its extension (from its last "." on).
FXString fxfiletitle(const FXString& path);
// The text after the last "." of the file name; empty when there is none.
FXString fxfileextension(const FXString& path);
// The path up to its last "/" (trailing "/" passed over, and the "/" run before the last part
// left out), keeping a top directory ("/" or a drive and "/") whole; a path with no "/" before
// its last part comes back unchanged.
FXString fxfiledirectory(const FXString& path);
// A directory itself; else the text up to and including the last "/"; else the working
// directory.
FXString fxfiledirpart(const FXString& path);
// True for "/" and for a drive letter with ":/".
bool fxistopdir(const FXString& path);

// An absolute path: one that begins with "/", after a drive prefix if there is one.
bool fxisabsolutepath(const FXString& path);
