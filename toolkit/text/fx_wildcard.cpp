#include "toolkit/text/fx_wildcard.h"

#include <unicode/uchar.h>

#include <cstddef>
#include <vector>

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// The matcher of one pattern against one text. Whether the pattern from a position matches the
// text from a position depends on the two positions only, so failed pairs are remembered: a
// pattern of many "*" tries each pair once instead of an exponential number of times.
class Matcher {
public:
    Matcher(const FXString& pattern, const FXString& text, uint32_t flags)
        : p_(pattern.data()),
          pn_(static_cast<size_t>(pattern.length())),
          t_(text.data()),
          tn_(static_cast<size_t>(text.length())),
          pathMode_((flags & FILEMATCH_FILE_NAME) != 0),
          escapes_((flags & FILEMATCH_NOESCAPE) == 0),
          period_((flags & FILEMATCH_PERIOD) != 0),
          leadingDir_((flags & FILEMATCH_LEADING_DIR) != 0),
          fold_((flags & FILEMATCH_CASEFOLD) != 0) {}

    bool matchList() {
        for (size_t start = 0; start != kNone; start = nextTopSeparator(start)) {
            if (match(start, 0)) {
                return true;
            }
        }
        return false;
    }

private:
    // A class of the pattern: where its members begin and end (before "]"), where the pattern
    // goes on after it, and whether it is negated.
    struct Class {
        size_t members;
        size_t end;
        size_t next;
        bool negated;
    };

    char16_t fold(char16_t unit) const {
        if (!fold_) {
            return unit;
        }
        const UChar32 lower = u_tolower(unit);
        return lower <= 0xFFFF ? static_cast<char16_t>(lower) : unit;
    }

    // The text's unit at the position is a period that only a literal period may match.
    bool literalPeriod(size_t ti) const {
        return period_ && ti < tn_ && t_[ti] == u'.' &&
               (ti == 0 || (pathMode_ && t_[ti - 1] == u'/'));
    }

    // The position after the pattern unit at i, an escaped unit counting as one.
    size_t step(size_t i) const {
        return p_[i] == u'\\' && escapes_ && i + 1 < pn_ ? i + 2 : i + 1;
    }

    // What a scan of the group level meets first: a "," or "|" of the level, the ")" that
    // closes it (a level opened on the way counts its own), or the end of the pattern; with the
    // position after it.
    enum class Stop { separator, close, end };
    // The scan from each position is worked out once: a pattern of many groups would otherwise
    // be scanned again from the same positions for every text position.
    Stop scanLevel(size_t& i) {
        if (scans_.empty()) {
            scans_.assign(pn_ + 1, Scan{});
        }
        Scan& scan = scans_[i];
        if (!scan.known) {
            size_t at = i;
            scan.stop = scanFrom(at);
            scan.next = at;
            scan.known = true;
        }
        i = scan.next;
        return scan.stop;
    }
    Stop scanFrom(size_t& i) const {
        int32_t level = 0;
        for (; i < pn_; i = step(i)) {
            const char16_t c = p_[i];
            if (c == u'(') {
                ++level;
            } else if (c == u')' && level-- == 0) {
                ++i;
                return Stop::close;
            } else if ((c == u',' || c == u'|') && level == 0) {
                ++i;
                return Stop::separator;
            }
        }
        return Stop::end;
    }

    // After the next "," or "|" of the top level from i on (a stray ")" passed over); kNone when
    // there is none.
    size_t nextTopSeparator(size_t i) {
        while (true) {
            const Stop stop = scanLevel(i);
            if (stop == Stop::separator) {
                return i;
            }
            if (stop == Stop::end) {
                return kNone;
            }
        }
    }

    // From inside a group (at i), after the ")" that closes it; the end of the pattern when it
    // is not closed (at the top level there is none).
    // Remembered for every position passed on the way, like the scans.
    size_t groupEnd(size_t i) {
        if (ends_.empty()) {
            ends_.assign(pn_ + 1, kNone);
        }
        std::vector<size_t> passed;
        size_t at = i;
        size_t end = kNone;
        while (end == kNone) {
            if (ends_[at] != kNone) {
                end = ends_[at];
            } else {
                passed.push_back(at);
                if (scanLevel(at) != Stop::separator) {
                    end = at;
                }
            }
        }
        for (const size_t at : passed) {
            ends_[at] = end;
        }
        return end;
    }

    // From inside a group (at i), the start of its next alternative; kNone when the group (or
    // the pattern) ends first.
    size_t nextAlternative(size_t i) { return scanLevel(i) == Stop::separator ? i : kNone; }

    // One member unit of a class at i (escaped or not); false when the pattern ends there.
    bool member(size_t& i, char16_t& unit) const {
        if (i >= pn_) {
            return false;
        }
        if (p_[i] == u'\\' && escapes_) {
            if (i + 1 >= pn_) {
                return false;
            }
            unit = p_[i + 1];
            i += 2;
            return true;
        }
        unit = p_[i++];
        return true;
    }

    // The class that begins with the "[" at i; false when no "]" ends it, so that the "[" is an
    // ordinary unit.
    bool parseClass(size_t i, Class& out) const {
        size_t at = i + 1;
        out.negated = at < pn_ && (p_[at] == u'!' || p_[at] == u'^');
        if (out.negated) {
            ++at;
        }
        out.members = at;
        while (at < pn_) {
            if (p_[at] == u']') {
                out.end = at;
                out.next = at + 1;
                return true;
            }
            char16_t low;
            if (!member(at, low)) {
                return false;
            }
            if (at + 1 < pn_ && p_[at] == u'-' && p_[at + 1] != u']') {
                ++at;
                char16_t high;
                if (!member(at, high)) {
                    return false;
                }
            }
        }
        return false;
    }

    // The unit at i lies inside a group: more "(" than ")" before it, a ")" without its "("
    // counting for nothing (as the list's separators are found).
    bool inGroup(size_t i) {
        if (levels_.empty()) {
            levels_.assign(pn_ + 1, 0);
            int32_t level = 0;
            for (size_t at = 0; at < pn_;) {
                levels_[at] = level;
                const size_t next = step(at);
                if (p_[at] == u'(') {
                    ++level;
                } else if (p_[at] == u')' && level > 0) {
                    --level;
                }
                at = next;
            }
        }
        return levels_[i] > 0;
    }

    // parseClass of the "[" at i, worked out once (a "[" that no "]" closes is scanned to the
    // pattern's end).
    bool classAt(size_t i, Class& out) {
        if (classes_.empty()) {
            classes_.assign(pn_, KnownClass{});
        }
        KnownClass& known = classes_[i];
        if (known.state == KnownClass::unknown) {
            known.state = parseClass(i, known.parsed) ? KnownClass::closed : KnownClass::open;
        }
        out = known.parsed;
        return known.state == KnownClass::closed;
    }

    bool inClass(const Class& c, char16_t unit) const {
        const char16_t folded = fold(unit);
        size_t at = c.members;
        while (at < c.end) {
            char16_t low = 0;
            (void)member(at, low);
            char16_t high = low;
            if (at + 1 < c.end && p_[at] == u'-' && p_[at + 1] != u']') {
                ++at;
                (void)member(at, high);
            }
            if (fold(low) <= folded && folded <= fold(high)) {
                return true;
            }
        }
        return false;
    }

    bool match(size_t pi, size_t ti) {
        if (failed_.empty()) {
            failed_.assign((pn_ + 1) * (tn_ + 1), false);
        }
        if (failed_[key(pi, ti)]) {
            return false;
        }
        const bool matched = matchFrom(pi, ti);
        if (!matched) {
            failed_[key(pi, ti)] = true;
        }
        return matched;
    }

    size_t key(size_t pi, size_t ti) const { return pi * (tn_ + 1) + ti; }

    bool matchFrom(size_t pi, size_t ti) {
        while (true) {
            if (pi >= pn_) {
                return ti == tn_ || (leadingDir_ && t_[ti] == u'/');
            }
            char16_t c = p_[pi];
            switch (c) {
                case u'(': {
                    for (size_t alt = pi + 1; alt != kNone; alt = nextAlternative(alt)) {
                        if (match(alt, ti)) {
                            return true;
                        }
                    }
                    return false;
                }
                case u')':
                    ++pi;
                    continue;
                case u',':
                case u'|':
                    if (!inGroup(pi)) {
                        // An alternative of the list has matched up to its end.
                        pi = pn_;
                        continue;
                    }
                    // This alternative of the group has matched: the pattern goes on after it.
                    pi = groupEnd(pi + 1);
                    continue;
                case u'*': {
                    const size_t star = pi;
                    while (pi < pn_ && p_[pi] == u'*') {
                        ++pi;
                    }
                    if (literalPeriod(ti)) {
                        return false;
                    }
                    // The "*" from a later position tries a part of what it tries from here:
                    // once it has failed from there, the rest fails too, and when it fails
                    // from here it fails from every position it tried.
                    size_t at = ti;
                    for (;; ++at) {
                        if (at > ti && failed_[key(star, at)]) {
                            break;
                        }
                        if (match(pi, at)) {
                            return true;
                        }
                        if (at == tn_ || (pathMode_ && t_[at] == u'/')) {
                            break;
                        }
                    }
                    for (size_t tried = ti + 1; tried <= at && tried <= tn_; ++tried) {
                        failed_[key(star, tried)] = true;
                    }
                    return false;
                }
                case u'?':
                    if (ti == tn_ || (pathMode_ && t_[ti] == u'/') || literalPeriod(ti)) {
                        return false;
                    }
                    ++pi;
                    ++ti;
                    continue;
                case u'[': {
                    Class parsed;
                    if (!classAt(pi, parsed)) {
                        break;  // an ordinary "["
                    }
                    if (ti == tn_ || literalPeriod(ti) || (pathMode_ && t_[ti] == u'/')) {
                        return false;
                    }
                    if (inClass(parsed, t_[ti]) == parsed.negated) {
                        return false;
                    }
                    pi = parsed.next;
                    ++ti;
                    continue;
                }
                case u'\\':
                    if (escapes_ && pi + 1 < pn_) {
                        ++pi;
                        c = p_[pi];
                    }
                    break;
                default:
                    break;
            }
            if (ti == tn_ || fold(c) != fold(t_[ti])) {
                return false;
            }
            ++pi;
            ++ti;
        }
    }

    const char16_t* p_;
    size_t pn_;
    const char16_t* t_;
    size_t tn_;
    bool pathMode_;
    bool escapes_;
    bool period_;
    bool leadingDir_;
    bool fold_;
    std::vector<bool> failed_;
    struct Scan {
        bool known = false;
        Stop stop = Stop::end;
        size_t next = 0;
    };
    std::vector<Scan> scans_;
    std::vector<size_t> ends_;
    std::vector<int32_t> levels_;
    struct KnownClass {
        enum State { unknown, closed, open } state = unknown;
        Class parsed{};
    };
    std::vector<KnownClass> classes_;
};

}  // namespace

bool fxmatchWildcard(const FXString& pattern, const FXString& text, uint32_t flags) {
    if (pattern.data() == nullptr || text.data() == nullptr) {
        return false;
    }
    Matcher matcher(pattern, text, flags);
    return matcher.matchList();
}
