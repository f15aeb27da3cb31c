/*
 * Writes a path as one shell word and reads the first word of a text back. Both directions share
 * IsWhiteSpace, so a unit that would end the word on reading forces the quotes on writing.
 */
#include "toolkit/files/fx_shell_quote.h"

#include <unicode/uchar.h>

namespace FXFileOps {
namespace {

bool IsWhiteSpace(char16_t unit) {
    // One UTF-16 unit is enough to decide: Unicode has no white space above U+FFFF, and surrogates
    // are not white space.
    return u_isUWhiteSpace(unit) != 0;
}

// Units that mean something to the shell anywhere in a word.
bool NeedsQuotes(char16_t unit) {
    switch (unit) {
        case u' ':
        case u'!':
        case u'"':
        case u'\t':
        case u'\n':
        case u'$':
        case u'&':
        case u'(':
        case u')':
        case u'*':
        case u';':
        case u'<':
        case u'>':
        case u'?':
        case u'[':
        case u']':
        case u'^':
        case u'`':
        case u'|':
            return true;
        default:
            // shellUnquote ends a word at any white space.
            return IsWhiteSpace(unit);
    }
}

}  // namespace

FXString shellQuote(const FXString& path, bool force) {
    bool quoted = force;
    for (int32_t i = 0; i < path.length() && !quoted; ++i) {
        const char16_t unit = path[i];
        // These two matter to the shell only where a word begins, so "x#" stays bare.
        quoted = NeedsQuotes(unit) || (i == 0 && (unit == u'#' || unit == u'~'));
    }
    FXString result;
    if (quoted) {
        result += u'\'';
    }
    for (int32_t i = 0; i < path.length(); ++i) {
        const char16_t unit = path[i];
        if (unit == u'\\' || unit == u'\'') {
            if (quoted) {
                result += u'\'';
            }
            result += u'\\';
            result += unit;
            if (quoted) {
                result += u'\'';
            }
            continue;
        }
        result += unit;
    }
    if (quoted) {
        result += u'\'';
    }
    return result;
}

FXString shellUnquote(const FXString& text) {
    const int32_t length = text.length();
    int32_t at = 0;
    while (at < length && IsWhiteSpace(text[at])) {
        ++at;
    }
    FXString result;
    bool inQuotes = false;
    while (at < length) {
        const char16_t unit = text[at++];
        if (unit == u'\'') {
            inQuotes = !inQuotes;
            continue;
        }
        if (!inQuotes && IsWhiteSpace(unit)) {
            break;
        }
        // A POSIX shell takes a backslash between apostrophes literally, this loop does not;
        // shellQuote closes the quotes around it, so both agree on its output. The length test
        // lets a last backslash fall through and be kept.
        if (unit == u'\\' && at < length) {
            result += text[at++];
            continue;
        }
        result += unit;
    }
    return result;
}

}  // namespace FXFileOps
