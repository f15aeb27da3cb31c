// FXFileOps: path texts. These are pure functions of the text (the working directory and the
// environment aside): "/" separates the parts, ":" the entries of a path list, and an empty path
// gives an empty result unless said otherwise.
#pragma once

#include "toolkit/text/fx_string.h"

namespace FXFileOps {

// The text before the last "/" ("/" itself for a path directly under the root); empty when
// there is no "/".
FXString directoryPart(const FXString& path);
// The text after the last "/".
FXString namePart(const FXString& path);
// The name part without its extension and the extension's ".".
FXString titlePart(const FXString& path);
// The text after the last "." of the name part; empty when there is none. A "." that begins the
// name does not start an extension.
FXString extensionPart(const FXString& path);
// The whole path without the extension and its ".".
FXString withoutExtension(const FXString& path);
// Paths here have no drive: always empty.
FXString drivePart(const FXString& path);

// Keeps a leading "/" of an absolute path and the leading ".." parts of a relative one, drops
// "." parts, lets ".." remove the part written before it (at the root it is dropped), counts runs
// of "/" as one and keeps a trailing "/": "a/./b/../c" gives "a/c", "/../x" gives "/x",
// "a//b/" gives "a/b/", "a/b/.." gives "a/".
FXString normalize(const FXString& path);
// The path without its last part, a trailing "/" passed over: "/usr/lib/" gives "/usr", "/usr"
// gives "/", "/" gives "/", a single relative part gives the empty text.
FXString parentPath(const FXString& path);
bool isAbsolutePath(const FXString& path);
// True for exactly "/".
bool isRootPath(const FXString& path);

// A leading "~" with the user name up to the first "/" (possibly empty) becomes that user's home
// directory; each "$NAME", "${NAME}" and "$(NAME)" becomes the environment variable's value
// (empty when unset), the name being the letters, digits and "_" that follow.
FXString expandPath(const FXString& path);
// The path expanded and, when relative, put behind the working directory and "/"; normalised.
// The empty path gives the working directory.
FXString absolutePath(const FXString& path);
// The same against the absolute form of the base (the working directory for an empty base); an
// empty path gives the empty text.
FXString absolutePath(const FXString& base, const FXString& path);
// The path as seen from the base: ".." for each part of the base below their common
// directory, then the rest of the path ("/a/b" to "/a/bc" is "../bc"); "." when they are the
// same directory.
FXString relativePath(const FXString& base, const FXString& path);
// The same from the working directory.
FXString relativePath(const FXString& path);
// The file (expanded and normalised): an absolute one when it exists; otherwise the first
// existing one of absolutePath(entry, file) over the entries of the ":"-separated list in
// order, an empty entry ending the search. Empty when none exists.
FXString searchPathList(const FXString& pathList, const FXString& file);

}  // namespace FXFileOps
