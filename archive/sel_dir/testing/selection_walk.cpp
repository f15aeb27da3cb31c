/*
 * Flattens directory trees into maps keyed by relative path, so that what a selection lists can be
 * compared with what GNU find prints for the same includes and excludes. Walk and OpenAt descend
 * from the selection and steer by the path() texts, which PathOf first brings to one form with
 * forward slashes and no trailing one. The classes at the end wrap posix_dir and its iterators to
 * supply listings, kinds and control answers chosen by a test.
 */
#include "archive/sel_dir/testing/selection_walk.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "file/driver_requests.h"
#include "tests/support/shell.h"

namespace SelTesting {

// Keeps the low byte of each code unit, so only characters up to U+00FF survive; null gives an
// empty string.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

UString Wide(const std::string& text) {
    UString out;
    for (char c : text) {
        // Without the unsigned char step a byte such as 0xE9 would become 0xFFE9 where char is
        // signed; this way it becomes 0x00E9, which Narrow turns back into the same byte.
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return out;
}

std::vector<UString> WideList(const std::vector<std::string>& texts) {
    std::vector<UString> out;
    for (const std::string& text : texts) {
        out.push_back(Wide(text));
    }
    return out;
}

namespace {

std::string Normal(std::string path) {
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string PathOf(i_dir& dir) {
    return Normal(Narrow(dir.path()));
}

// A path is not below itself. The character after the prefix has to be a slash, so "/ab" is not
// below "/a"; the base "/" already ends in one.
bool Below(const std::string& path, const std::string& base) {
    return path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
           (base.back() == '/' || path[base.size()] == '/');
}

// Cuts by length without comparing, so Below(path, base) has to hold first.
std::string Relative(const std::string& path, const std::string& base) {
    std::string rest = path.substr(base.size());
    while (!rest.empty() && rest.front() == '/') {
        rest.erase(0, 1);
    }
    return rest;
}

// Walks a selection directory that lies at `rel` below the base, or above it when rel is null.
void Walk(i_dir& dir, const std::string& base, const std::string* rel,
          std::map<std::string, Seen>& out, std::map<std::string, std::vector<std::string>>* order,
          int depth) {
    // A fatal check leaves this call only; the calls above it carry on with their next entry.
    ASSERT_LT(depth, 64) << "walk does not end";
    std::unique_ptr<i_dir::iterator> it(dir.list());
    ASSERT_NE(it, nullptr);
    std::vector<std::string> names;
    const std::string here = PathOf(dir);
    for (; it->ok(); it->next()) {
        const std::string name = Narrow(it->name());
        const Seen seen{it->type(), it->size()};
        names.push_back(name);
        std::string childRel;
        bool known = false;
        if (rel != nullptr) {
            childRel = rel->empty() ? name : *rel + "/" + name;
            known = true;
        }
        if (seen.type >= 0x80) {
            std::unique_ptr<file_identifier> id(it->identifier());
            std::unique_ptr<i_dir> sub(dir.open_dir_by_id(id.get()));
            ASSERT_NE(sub, nullptr) << name;
            const std::string subPath = PathOf(*sub);
            // Above the base the subdirectory's own path decides. With base "/t/src", "/t" is
            // walked on with a null rel, "/t/src" starts the relative names with "", "/t/other" is
            // dropped, and "/t/src/a/b", if reached directly, is recorded as "a/b". Neither the
            // base nor a directory above it gets an entry in out.
            if (!known) {
                if (subPath == base) {
                    const std::string empty;
                    Walk(*sub, base, &empty, out, order, depth + 1);
                    continue;
                }
                if (Below(base, subPath)) {
                    Walk(*sub, base, nullptr, out, order, depth + 1);
                    continue;
                }
                if (!Below(subPath, base)) {
                    continue;
                }
                childRel = Relative(subPath, base);
            }
            out[childRel] = seen;
            Walk(*sub, base, &childRel, out, order, depth + 1);
        } else {
            if (!known) {
                // A start directory whose own path is already the base also has a null rel, so its
                // files get their key from the full path. The slash test avoids "//x" when here is
                // "/".
                const std::string full = (here.back() == '/' ? here : here + "/") + name;
                if (!Below(full, base)) {
                    continue;
                }
                childRel = Relative(full, base);
            }
            out[childRel] = seen;
        }
    }
    // The loop also stops on a failure, so only end_of_file proves that the listing was complete.
    EXPECT_EQ(it->last_error().GetCode(), file_error::end_of_file) << here;
    if (rel != nullptr && order != nullptr) {
        (*order)[*rel] = names;
    }
}

// Single quotes keep the shell from expanding a pattern such as *.o, so find receives it
// unchanged.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

}  // namespace

// The base is normalised here because Walk compares it directly with PathOf results. Entries are
// added to out, which is not cleared first.
void WalkBelow(i_dir& selection, const std::string& base, std::map<std::string, Seen>& out,
               std::map<std::string, std::vector<std::string>>* order) {
    Walk(selection, Normal(base), nullptr, out, order, 0);
}

std::map<std::string, std::pair<char, int64_t>> FindSet(const std::string& dir,
                                                        const std::vector<std::string>& includes,
                                                        const std::vector<std::string>& excludes) {
    std::string command = "cd " + Quote(dir) + " && find";
    std::string prefix;
    if (includes.empty()) {
        command += " .";
        // find prints entries under "." as "./a/b" and -path matches that whole text, so the
        // exclude patterns need the same prefix.
        prefix = "./";
    }
    for (const std::string& include : includes) {
        command += " " + Quote(include);
    }
    if (!excludes.empty()) {
        command += " \\(";
        for (size_t i = 0; i < excludes.size(); ++i) {
            command += (i == 0 ? " -path " : " -o -path ") + Quote(prefix + excludes[i]);
        }
        command += " \\) -prune -o";
    }
    command += " -printf '%y %s %p\\n'";
    std::string listing;
    EXPECT_EQ(TestSupport::Shell(command, &listing), 0) << command;
    std::map<std::string, std::pair<char, int64_t>> out;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        char kind = 0;
        int64_t size = 0;
        fields >> kind >> size;
        std::string path;
        // Taking the rest of the line keeps blanks inside names: "f 12 ./a b" leaves " ./a b", of
        // which only the leading separator is removed.
        std::getline(fields, path);
        path.erase(0, 1);
        std::string clean;
        for (char c : path) {
            if (c == '/' && !clean.empty() && clean.back() == '/') {
                continue;
            }
            clean.push_back(c);
        }
        if (clean.rfind("./", 0) == 0) {
            clean.erase(0, 2);
        }
        while (!clean.empty() && clean.back() == '/') {
            clean.pop_back();
        }
        if (clean.empty() || clean == ".") {
            continue;
        }
        out[clean] = {kind, size};
        for (size_t slash = clean.find('/'); slash != std::string::npos;
             slash = clean.find('/', slash + 1)) {
            // emplace leaves an entry that find printed untouched, while the assignment above
            // replaces a placeholder, so the order of the lines does not matter. "a/b/c" adds "a"
            // and "a/b".
            out.emplace(clean.substr(0, slash), std::make_pair('d', int64_t{-1}));
        }
    }
    return out;
}

std::unique_ptr<i_dir> OpenAt(i_dir& selection, const std::string& path) {
    const std::string want = Normal(path);
    std::unique_ptr<i_dir> here(selection.open_dir(u"."));
    for (int depth = 0; here != nullptr && depth < 64; ++depth) {
        if (PathOf(*here) == want) {
            return here;
        }
        std::unique_ptr<i_dir::iterator> it(here->list());
        std::unique_ptr<i_dir> next;
        // Takes the first child that is the wanted directory or lies above it and does not come
        // back for its siblings. Without such a child next stays null, which ends the outer loop
        // and gives null.
        for (; it != nullptr && it->ok() && next == nullptr; it->next()) {
            if (it->type() < 0x80) {
                continue;
            }
            std::unique_ptr<file_identifier> id(it->identifier());
            std::unique_ptr<i_dir> sub(here->open_dir_by_id(id.get()));
            if (sub != nullptr && (PathOf(*sub) == want || Below(want, PathOf(*sub)))) {
                next = std::move(sub);
            }
        }
        here = std::move(next);
    }
    return nullptr;
}

std::vector<std::string> Names(i_dir& dir, uint32_t* code) {
    std::vector<std::string> names;
    std::unique_ptr<i_dir::iterator> it(dir.list());
    for (; it != nullptr && it->ok(); it->next()) {
        names.push_back(Narrow(it->name()));
    }
    // Names read before a failure are returned too, so the code is what tells a complete listing
    // from a broken one; without an iterator it is 0.
    if (code != nullptr) {
        *code = it != nullptr ? it->last_error().GetCode() : 0;
    }
    return names;
}

std::vector<std::string> ListingOrder(i_dir& dir) {
    std::vector<std::string> names;
    std::unique_ptr<i_dir::iterator> it(dir.list());
    for (; it != nullptr && it->ok(); it->next()) {
        names.push_back(Narrow(it->name()));
    }
    return names;
}

// ---- KindDir ----

namespace {

// The directory's own entry with another kind.
class KindIterator : public i_dir::iterator {
public:
    // Owns inner. The error is copied here and after each move, so the wrapper ends or fails
    // together with inner. Queries not overridden in this class get the base class's answers, not
    // inner's.
    KindIterator(i_dir::iterator* inner, uint32_t kind) : inner_(inner), kind_(kind) {
        set_error(inner_->last_error());
    }
    void next() override {
        inner_->next();
        set_error(inner_->last_error());
    }
    file_identifier* identifier() override { return inner_->identifier(); }
    const char16_t* name() override { return inner_->name(); }
    int64_t size() override { return inner_->size(); }
    uint32_t type() override { return kind_ != 0 ? kind_ : inner_->type(); }
    int64_t modification_time() override { return inner_->modification_time(); }
    uint32_t mode() override { return inner_->mode(); }

private:
    std::unique_ptr<i_dir::iterator> inner_;
    uint32_t kind_;
};

// "." and "..", then the entries of the inner listing.
class DottedIterator : public i_dir::iterator {
public:
    explicit DottedIterator(i_dir::iterator* inner) : inner_(inner) {}
    void next() override {
        // dots_ is 0 on ".", 1 on ".." and 2 from then on. The step from 1 to 2 must not move
        // inner_, which already stands on its first entry; in an empty directory that step takes
        // over inner_'s end.
        if (dots_ < 2) {
            ++dots_;
        } else {
            inner_->next();
        }
        if (dots_ == 2) {
            set_error(inner_->last_error());
        }
    }
    file_identifier* identifier() override {
        // During the dot entries inner_ stands on its first real entry, whose identifier would be
        // the wrong one, so a new one is made from the name.
        return dots_ < 2 ? new the_identifier(name()) : inner_->identifier();
    }
    const char16_t* name() override {
        return dots_ == 0 ? u"." : dots_ == 1 ? u".." : inner_->name();
    }
    int64_t size() override { return dots_ < 2 ? 0 : inner_->size(); }
    uint32_t type() override { return dots_ < 2 ? file_type_directory : inner_->type(); }

private:
    std::unique_ptr<i_dir::iterator> inner_;
    int dots_ = 0;
};

}  // namespace

posix_dir* DottedDir::open_dir(const char16_t* name) {
    std::unique_ptr<posix_dir> plain(posix_dir::open_dir(name));
    return plain != nullptr ? new DottedDir(plain->narrow_path()) : nullptr;
}

i_dir::iterator* DottedDir::list() {
    i_dir::iterator* inner = posix_dir::list();
    return inner != nullptr ? new DottedIterator(inner) : nullptr;
}

KindDir::KindDir(const KindSpec& spec, std::shared_ptr<const Redirects> redirects)
    : posix_dir(spec.path), spec_(spec), redirects_(std::move(redirects)) {}

// Takes ownership of plain, whose path is copied before the delete; null is passed on.
posix_dir* KindDir::wrap(posix_dir* plain) {
    if (plain == nullptr) {
        return nullptr;
    }
    std::string path = plain->narrow_path();
    delete plain;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (redirects_ != nullptr) {
        // The table's keys must carry no trailing slash. A match replaces the whole spec, identity
        // and kind included, and its target is not looked up again; directories opened from there
        // still share the table.
        auto found = redirects_->find(path);
        if (found != redirects_->end()) {
            return new KindDir(found->second, redirects_);
        }
    }
    KindSpec spec = spec_;
    spec.path = path;
    return new KindDir(spec, redirects_);
}

posix_dir* KindDir::open_dir(const char16_t* name) {
    return wrap(posix_dir::open_dir(name));
}
posix_dir* KindDir::open_dir_at(i_dir::iterator* at) {
    return wrap(posix_dir::open_dir_at(at));
}
posix_dir* KindDir::open_dir_by_id(const file_identifier* id) {
    return wrap(posix_dir::open_dir_by_id(id));
}
posix_dir* KindDir::open_path_dir(const char16_t** path) {
    return wrap(posix_dir::open_path_dir(path));
}

// Only the directory's own entry gets the chosen kind; list() is inherited, so a parent's listing
// still shows the type posix_dir gives.
i_dir::iterator* KindDir::self_entry() {
    i_dir::iterator* inner = posix_dir::self_entry();
    return inner != nullptr ? new KindIterator(inner, spec_.kind) : nullptr;
}

void KindDir::control(void* request) {
    if (request_tag(request) == control_tag("ARID")) {
        static_cast<arid_request*>(request)->identity = spec_.identity;
        clear_error();
        return;
    }
    // The tag decides which struct the request is cast to, so it is tested first. Without masks
    // the request goes on to posix_dir.
    if (request_tag(request) == control_tag("GTMS") && !spec_.masks.empty()) {
        auto* masks = static_cast<gtms_request*>(request);
        for (const std::string& mask : spec_.masks) {
            masks->masks->push_back(Wide(mask));
        }
        masks->mode = spec_.maskMode;
        clear_error();
        return;
    }
    posix_dir::control(request);
}

}  // namespace SelTesting
