// fxmatchWildcard: whether a text (a file name) matches a wildcard pattern list such as the
// patterns of a file filter ("*.png,*.jpg", "*.(png|jpg)").
//
// The pattern is a list of alternatives separated by "," or "|" outside parentheses; a group in
// parentheses holds alternatives of its own. Within an alternative "*" matches any run of units,
// "?" any one unit, "[...]" one unit of a class ("!" or "^" first negates it; members are units
// or ranges "a-z"; a "-" right before "]" is a member), and a backslash takes the next unit
// literally. A "[" without its "]" and a backslash at the end stand for themselves.
//
// The flags have the values of the C library's fnmatch, and a pattern without alternatives or
// groups matches as fnmatch matches it: a period that must be matched literally (FILEMATCH_PERIOD
// at the start of the text, and with FILEMATCH_FILE_NAME after each "/") stays so after a "*",
// so that "*/*" matches "a/b" but not "a/.b".
#pragma once

#include <cstdint>

#include "toolkit/text/fx_string.h"

enum : uint32_t {
    // "/" in the text is matched only by a literal "/"; "*", "?" and classes never match it.
    FILEMATCH_FILE_NAME = 0x1,
    // The backslash is an ordinary unit.
    FILEMATCH_NOESCAPE = 0x2,
    // A period at the start of the text (and, with FILEMATCH_FILE_NAME, right after a "/") must
    // be matched by a literal period.
    FILEMATCH_PERIOD = 0x4,
    // The pattern may match a leading part of the text that ends right before a "/".
    FILEMATCH_LEADING_DIR = 0x8,
    // Pattern and text units are compared in lower case (ICU's simple case mapping); class
    // ranges compare their lower-cased ends.
    FILEMATCH_CASEFOLD = 0x10,
};

// True when the text matches one of the pattern's alternatives. A bogus string (one without a
// text buffer) on either side gives false. Classes compare whole code units.
bool fxmatchWildcard(const FXString& pattern, const FXString& text, uint32_t flags);
