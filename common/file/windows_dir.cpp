/*
 * Turns Windows path texts into one absolute form, opens directories from such texts and checks
 * single names. full_path picks a starting text from the prefix (network, long form, root of the
 * base, drive or relative) and then appends the remaining components, each followed by a
 * backslash. This is work on text alone and does not consult the disk. open_path_dir and
 * open_dir_by_id both hand over to open_dir.
 */
#include "common/file/windows_dir.h"

#include <string_view>

namespace {

constexpr uint64_t kNoIdTag = 0x7C3E1A0700000001ull;

constexpr size_t kMaxComponent = 255;

bool is_separator_char(char16_t c) {
    return c == u'/' || c == u'\\';
}

bool is_letter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

char16_t upper_letter(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Characters no component of a path may hold (the separators are taken apart before).
bool is_bad_path_char(char16_t c) {
    return (c >= 1 && c <= 31) || c == u'"' || c == u'*' || c == u':' || c == u'<' || c == u'>' ||
           c == u'?' || c == u'|';
}

// Cuts R after the backslash that precedes its final backslash; the empty text when fewer than
// three characters would remain.
void remove_last_component(UString& r) {
    if (r.size() < 2) {
        r.clear();
        return;
    }
    const size_t previous = r.rfind(u'\\', r.size() - 2);
    if (previous == UString::npos || previous + 1 < 3) {
        r.clear();
        return;
    }
    r.resize(previous + 1);
}

}  // namespace

bool windows_dir::full_path(const char16_t* path, UString& result) const {
    return full_path(path_, path, result);
}

bool windows_dir::full_path(const UString& base, const char16_t* pathText, UString& result) {
    const std::u16string_view p =
        pathText != nullptr ? std::u16string_view(pathText) : std::u16string_view();
    const size_t n = p.size();
    if (n == 0) {
        return false;
    }
    UString r;
    size_t i = 0;
    if (n >= 2 && is_separator_char(p[0]) && is_separator_char(p[1])) {
        // The long-form prefix must be taken off here, because the component loop rejects a
        // question mark.
        const bool longForm = n >= 4 && p[2] == u'?' && is_separator_char(p[3]);
        if (!longForm) {
            r = u"\\\\";
            i = 2;
        } else if (n >= 8 && upper_letter(p[4]) == u'U' && upper_letter(p[5]) == u'N' &&
                   upper_letter(p[6]) == u'C' && is_separator_char(p[7])) {
            // \\?\UNC\srv\share becomes \\srv\share\, the same result as for the plain network
            // form.
            r = u"\\\\";
            i = 8;
        } else if (n >= 6 && is_letter(p[4]) && p[5] == u':' &&
                   (n == 6 || is_separator_char(p[6]))) {
            r = {upper_letter(p[4]), u':', u'\\'};
            i = 6;
        } else {
            r = u"\\\\?\\";
            i = 4;
        }
    } else if (is_separator_char(p[0])) {
        // A rooted path borrows the root of the base, so a base too short to hold one fails.
        if (base.size() <= 2) {
            return false;
        }
        if (base[0] == u'\\') {
            // The server-and-share root: up to and including the third backslash after the
            // first character.
            size_t found = 0;
            size_t at = 0;
            for (size_t k = 1; k < base.size(); ++k) {
                if (base[k] == u'\\' && ++found == 3) {
                    at = k;
                    break;
                }
            }
            if (found < 3) {
                return false;
            }
            r = base.substr(0, at + 1);
        } else {
            r = base.substr(0, 3);
        }
        i = 1;
    } else if (n >= 2 && is_letter(p[0]) && p[1] == u':') {
        const char16_t letter = upper_letter(p[0]);
        if ((n > 2 && is_separator_char(p[2])) || base.empty() || base[0] != letter) {
            r = {letter, u':', u'\\'};
        } else {
            r = base;
        }
        i = 2;
    } else {
        r = base;
    }

    while (i < n) {
        if (is_separator_char(p[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && !is_separator_char(p[end])) {
            ++end;
        }
        std::u16string_view component = p.substr(i, end - i);
        i = end;
        for (char16_t c : component) {
            if (is_bad_path_char(c)) {
                return false;
            }
        }
        // Both dot names are handled before trailing dots are trimmed, which would otherwise empty
        // them.
        if (component == u".") {
            continue;
        }
        if (component == u"..") {
            remove_last_component(r);
            continue;
        }
        // Nothing to attach to: the base was empty or ".." climbed above the root. C:\.. alone
        // still succeeds, with an empty result.
        if (r.empty()) {
            return false;
        }
        // "a. ." is shortened to "a"; "..." becomes empty and is rejected. The length limit
        // applies to the trimmed name.
        while (!component.empty() && (component.back() == u' ' || component.back() == u'.')) {
            component.remove_suffix(1);
        }
        if (component.empty() || component.size() > kMaxComponent) {
            return false;
        }
        r.append(component);
        r.push_back(u'\\');
    }
    if (r.size() == 2 || (r.size() == 4 && r[0] == u'\\' && r[2] == u'?')) {
        return false;
    }
    result = std::move(r);
    return true;
}

rio_dir* windows_dir::open_path_dir(const char16_t** pathPointer) {
    const char16_t* text = *pathPointer;
    const std::u16string_view p =
        text != nullptr ? std::u16string_view(text) : std::u16string_view();
    const size_t last = p.find_last_of(u"/\\:");
    if (last == std::u16string_view::npos) {
        return open_dir(u".");
    }
    const UString part(p.substr(0, last + 1));
    rio_dir* dir = open_dir(part.c_str());
    if (dir != nullptr) {
        *pathPointer = text + last + 1;
    }
    return dir;
}

rio_dir* windows_dir::open_dir_by_id(const file_identifier* id) {
    // The cast gives null for a null id as well as for another identifier type, so both end in the
    // same error.
    const auto* named = dynamic_cast<const the_identifier*>(id);
    if (named == nullptr) {
        set_error(kNoIdTag, file_error::open);
        return nullptr;
    }
    return open_dir(named->name());
}

bool is_valid_name(const char16_t* nameText, bool driveLevel) {
    const std::u16string_view name =
        nameText != nullptr ? std::u16string_view(nameText) : std::u16string_view();
    if (driveLevel) {
        // At drive level only a letter and a colon pass, such as C: without a backslash.
        return name.size() == 2 && is_letter(name[0]) && name[1] == u':';
    }
    bool meaningful = false;
    for (char16_t c : name) {
        if ((c >= 1 && c <= 31) || c == u'"' || c == u'*' || c == u'/' || c == u':' || c == u'<' ||
            c == u'>' || c == u'?' || c == u'\\' || c == u'|') {
            return false;
        }
        // A name of only dots and spaces, which includes "." and "..", is refused, as is an empty
        // or null one.
        if (c != u'.' && c != u' ') {
            meaningful = true;
        }
    }
    return meaningful;
}
