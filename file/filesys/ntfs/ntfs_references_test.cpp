// NTFS volumes through the framework's Windows references: trees filled by ntfs-3g (wide
// directories over many index blocks, deep ones, names differing in case, Unicode names, DOS
// names, hard links, reparse points, descriptors) listed and read as the ntfs-3g mount shows
// them; then changes of every kind, after which ntfs-3g, ntfsls, ntfsfix, ntfsresize and
// ntfssecaudit see the tree meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/file/dir.h"
#include "common/file/file_errors.h"
#include "common/file/file_type.h"
#include "common/text/utf.h"
#include "file/driver_hold.h"
#include "file/driver_requests.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_objects.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::NtfsImage;

// A failed conversion is recorded as a test failure but does not stop the caller, which goes on
// with whatever was converted.
UString U16(const std::string& text) {
    UString out;
    EXPECT_TRUE(utf8_to_utf16(out, text.data(), text.size()));
    return out;
}

// Null gives an empty string, so the names an iterator answers can be passed in without a check.
std::string U8(const char16_t* text) {
    std::string out;
    if (text != nullptr) {
        utf16_to_utf8(out, UString(text));
    }
    return out;
}

// Two lower-case digits per byte, high half first: 0x0A becomes "0a". The form has to match what
// getfattr prints with `-e hex`, because descriptors from both listings are compared as these
// strings.
std::string Hex(const uint8_t* bytes, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The bytes go to the tool through one file in the sandbox, overwritten by the next call.
// sha256sum prints the 64 digits and then a name field, so only the first 64 characters are kept.
std::string Sha256(const std::string& bytes, TestSupport::Sandbox& box) {
    box.WriteFile("sha.bin", bytes);
    std::string out;
    EXPECT_EQ(TestSupport::Shell("sha256sum < '" + box.File("sha.bin") + "'", &out), 0);
    return out.substr(0, 64);
}

// NTFS counts 100 ns ticks from 1601 and the constant is 1970 on that scale, so 10000 ticks make a
// millisecond. Times before 1970 are rounded down, not towards zero: -1 tick gives -((1 + 9999) /
// 10000) = -1, where a plain division would give 0.
int64_t Milliseconds(uint64_t ntfsTime) {
    const int64_t ticks = static_cast<int64_t>(ntfsTime - 116444736000000000ull);
    return ticks >= 0 ? ticks / 10000 : -((-ticks + 9999) / 10000);
}

// One line per entry as both sides can tell it: path, kind, size (files), link count (files),
// modification time in milliseconds, file attributes, short name, sha256 (files), descriptor
// (hex).
struct Seen {
    // "d", "f", or "?" for an entry the mount could not show as a directory or a regular file.
    // With "?" the other fields keep their defaults.
    std::string kind;
    uint64_t size = 0;
    // Stays 0 for directories in both listings, as does the size, so that neither can make two
    // directories differ.
    uint32_t links = 0;
    int64_t mtime = 0;
    uint32_t attributes = 0;
    std::string shortName;
    std::string sha;
    std::string acl;
    // Compares every field, which also lets two whole trees be compared with ==.
    bool operator==(const Seen&) const = default;
};

// Digest and descriptor are cut to 8 and 16 digits to keep messages short, so two entries that
// differ only further on print alike. The stream is set back to decimal after the attributes.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.kind << " size " << s.size << " links " << s.links << " mtime " << s.mtime
               << " attr " << std::hex << s.attributes << std::dec << " short '" << s.shortName
               << "' sha " << s.sha.substr(0, 8) << " acl " << s.acl.substr(0, 16) << "...";
}

using Tree = std::map<std::string, Seen>;

// The tree as the ntfs-3g mount shows it; paths in `skip` (and below) are left out.
Tree ListThroughNtfs3g(NtfsImage& image) {
    std::string out;
    // The script prints one line per entry, with fields split by '|': path, kind, size, links,
    // times, attributes, DOS name, digest, descriptor. An entry that stat refuses, or that is
    // neither directory nor regular file, becomes "path|?". A name holding '|' or a line break
    // would upset the fields, so the trees listed here must not have one.
    const int status = image.Fill(
        "find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r p; do\n"
        "  q=${p#./}\n"
        "  y=$(stat -c %F \"$p\" 2>/dev/null) || { echo \"$q|?\"; continue; }\n"
        "  t=$(getfattr -h -n system.ntfs_times_be -e hex \"$p\" 2>/dev/null | sed -n "
        "'s/.*=0x//p')\n"
        "  a=$(getfattr -h -n system.ntfs_attrib_be -e hex \"$p\" 2>/dev/null | sed -n "
        "'s/.*=0x//p')\n"
        "  acl=$(getfattr -h -n system.ntfs_acl -e hex \"$p\" 2>/dev/null | sed -n "
        "'s/.*=0x//p')\n"
        "  d=$(getfattr -h --only-values -n system.ntfs_dos_name \"$p\" 2>/dev/null || true)\n"
        "  case \"$y\" in directory|regular*) ;; *) echo \"$q|?\"; continue;; esac\n"
        "  if [ \"$y\" = directory ]; then\n"
        "    echo \"$q|d|0|0|$t|$a|$d||$acl\"\n"
        "  else\n"
        "    echo \"$q|f|$(stat -c %s \"$p\")|$(stat -c %h \"$p\")|$t|$a|$d|"
        "$(sha256sum < \"$p\" | cut -c1-64)|$acl\"\n"
        "  fi\n"
        "done\n",
        &out);
    EXPECT_EQ(status, 0) << out;
    Tree tree;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::string field;
        std::istringstream fields(line);
        // getline yields no field after a final '|'. A line whose descriptor is empty therefore
        // has 8 fields instead of 9, which is why 8 are accepted below and the vector is then
        // filled up to 9.
        while (std::getline(fields, field, '|')) {
            f.push_back(field);
        }
        if (f.size() < 2 || (f[1] != "?" && f.size() < 8)) {
            ADD_FAILURE() << "unexpected line: " << line;
            continue;
        }
        f.resize(9);
        Seen s;
        s.kind = f[1];
        if (s.kind == "?") {
            tree[f[0]] = s;
            continue;
        }
        s.size = std::stoull(f[2]);
        s.links = static_cast<uint32_t>(std::stoul(f[3]));
        // 64 hex digits are four times of 8 bytes each. Digits 16 to 31 are the second one, the
        // modification time, and being big-endian they can be parsed as they stand. A value of
        // another length leaves the time at 0.
        if (f[4].size() == 64) {
            s.mtime = Milliseconds(std::stoull(f[4].substr(16, 16), nullptr, 16));
        }
        // stoul throws on an empty string, so a missing attribute value is taken as 0.
        s.attributes = f[5].empty() ? 0 : static_cast<uint32_t>(std::stoul(f[5], nullptr, 16));
        s.shortName = f[6];
        s.sha = f[7];
        s.acl = f[8];
        tree[f[0]] = s;
    }
    return tree;
}

// `ok` tells a failure from an empty file, since both can answer an empty string. The path starts
// at the root and is split by backslashes. After a short read `ok` is false though the buffer is
// still returned at its full size.
std::string ReadAll(rio_dir& root, const std::string& path, bool* ok) {
    std::unique_ptr<ri_file> file(root.open_file(U16(path).c_str()));
    *ok = file != nullptr;
    if (file == nullptr) {
        return {};
    }
    const int64_t size = file->size();
    std::string bytes(static_cast<size_t>(size), '\0');
    *ok = size == 0 || i_file::read_all(*file, bytes.data(), static_cast<uint32_t>(size));
    return bytes;
}

// Paths are joined by '/' without a leading one, as the script gives them after cutting "./", so
// both trees have the same keys.
std::string Join(const std::string& prefix, const std::string& name) {
    return prefix.empty() ? name : prefix + "/" + name;
}

// The tree through the references, in listing order per directory (`order` collects the
// names of each directory as listed).
void ListThroughReferences(rio_dir& root, rio_dir& dir, const std::string& prefix,
                           TestSupport::Sandbox& box, Tree& out,
                           std::map<std::string, std::vector<std::string>>& order,
                           std::map<std::string, uint32_t>& types) {
    std::unique_ptr<i_dir::iterator> it(dir.list());
    // A failed ASSERT leaves only this call. The callers up the recursion carry on, and the
    // missing entries then show in the comparison of the trees.
    ASSERT_NE(it, nullptr) << std::hex << dir.last_error().GetCode();
    std::vector<std::string> subdirs;
    for (; it->ok(); it->next()) {
        const std::string name = U8(it->name());
        const std::string path = Join(prefix, name);
        // The vector keeps order and repeats, which the map of entries would hide. A directory
        // without entries gets no key here.
        order[prefix].push_back(name);
        // The raw type is kept on its own because `kind` below folds every type but the plain
        // directory into "f".
        types[path] = it->type();
        Seen s;
        s.kind = it->type() == file_type_directory ? "d" : "f";
        s.mtime = it->modification_time();
        s.attributes = it->attributes();
        s.shortName = U8(it->alt_name());
        grsq_request acl;
        it->control(&acl);
        // The block answered by the request belongs to the caller; the pointer frees it at the end
        // of the step.
        std::unique_ptr<uint8_t[]> block(reinterpret_cast<uint8_t*>(acl.data));
        s.acl = Hex(block.get(), acl.length);
        if (s.kind == "f") {
            s.size = static_cast<uint64_t>(it->size());
            s.links = it->link_count();
            bool ok = false;
            // Tree keys use '/', the references take '\\', so the path is rewritten for opening
            // the file only.
            std::string winPath = path;
            for (char& c : winPath) {
                c = c == '/' ? '\\' : c;
            }
            const std::string bytes = ReadAll(root, winPath, &ok);
            // When the file cannot be opened or read the digest stays empty, and the entry then
            // differs from the mount's.
            if (ok) {
                EXPECT_EQ(bytes.size(), s.size) << path;
                s.sha = Sha256(bytes, box);
            }
        } else if (it->type() == file_type_directory) {
            // Subdirectories are only noted here and entered after the loop, once this directory's
            // own listing has been checked to its end.
            subdirs.push_back(name);
        }
        out[path] = s;
    }
    // A listing that ran to its end leaves this code in the iterator. Any other means that it
    // broke off, which would otherwise pass for a shorter directory.
    EXPECT_EQ(it->last_error().GetCode(), file_error::end_of_file);
    for (const std::string& name : subdirs) {
        // Directories are opened by a single name relative to their parent, while files are opened
        // by full path from the root, so both ways of resolving a name are exercised.
        std::unique_ptr<rio_dir> sub(dir.open_dir(U16(name).c_str()));
        ASSERT_NE(sub, nullptr) << name << " " << std::hex << dir.last_error().GetCode();
        ListThroughReferences(root, *sub, Join(prefix, name), box, out, order, types);
    }
}

// Opens the image as one volume and keeps what a test needs to use it. When the driver refuses,
// the failure is recorded and `root` stays null, so each user asserts on `root` before going on.
// The end of the scope closes the references, and tests that look at the image with other tools
// first leave that scope or send the closing request themselves.
struct Mounted {
    explicit Mounted(NtfsImage& image) : device(image.OpenDevice()) {
        Common::Error refusal;
        // The volume spans the whole image: it begins at sector 0, and the last sector plus one is
        // the number of sectors.
        driver = ntfs::NTFSDriver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr,
                                           &refusal);
        // A constructor cannot use ASSERT, which returns from its function, hence EXPECT followed
        // by the null check.
        EXPECT_NE(driver, nullptr) << std::hex << refusal.GetCode();
        if (driver != nullptr) {
            hold = std::make_unique<DriverHold>(*driver);
            root.reset(driver->OpenRoot());
        }
    }
    ~Mounted() {
        // The root directory works through the driver, so it goes before the hold on that driver
        // is dropped.
        root.reset();
        hold.reset();
    }
    // Declared first and so destroyed last: the driver needs the disk for as long as it is held.
    std::unique_ptr<Fdisk::ImageFileDisk> device;
    // Not deleted here; this object only keeps a hold on it.
    FileSystemDriver* driver = nullptr;
    std::unique_ptr<DriverHold> hold;
    std::unique_ptr<rio_dir> root;
};

// Both the exit status and the closing phrase of ntfssecaudit are required, so a run that ends
// early without complaint does not pass.
void ExpectToolsAccept(const NtfsImage& image) {
    NtfsTesting::ExpectConsistent(image);
    std::string out;
    EXPECT_EQ(TestSupport::Shell("ntfssecaudit -a '" + image.path() + "' 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("No errors were found"), std::string::npos) << out;
}

// The entries on which two trees differ.
std::string Difference(const Tree& a, const Tree& b) {
    // The first pass reports entries that differ and those the second tree lacks. The second pass
    // needs to look only for names the first tree lacks. Equal trees give an empty string.
    std::ostringstream out;
    for (const auto& [path, s] : a) {
        const auto other = b.find(path);
        if (other == b.end()) {
            out << path << ": only in the first: " << s << "\n";
        } else if (!(other->second == s)) {
            out << path << ":\n  " << s << "\n  " << other->second << "\n";
        }
    }
    for (const auto& [path, s] : b) {
        if (a.count(path) == 0) {
            out << path << ": only in the second: " << s << "\n";
        }
    }
    return out.str();
}

// Two tests fill their volume with this script and rely on its names and counts: 150 files in
// `wide`, three links to one file (`one`, `two` and `mixed/three`), a time before 1970 on `abc`.
// The `cd` commands carry over from line to line, so the lines cannot be reordered freely. The
// doubled backslashes leave octal escapes for the shell's printf, which writes the UTF-8 bytes of
// the names.
const char* kFillTree =
    "mkdir -p wide deep/a/b/c/d/e/f/g/h mixed links\n"
    "for i in $(seq 1 150); do echo \"content $i\" > wide/a_longer_file_name_$i; done\n"
    "head -c 300000 /dev/urandom > deep/a/b/c/d/e/f/g/h/big\n"
    "head -c 5000 /dev/urandom > deep/a/small\n"
    "cd mixed && touch abc Abd B c \"$(printf '\\303\\251t\\303\\251')\" "
    "\"$(printf '\\316\\251mega')\" \"$(printf '\\346\\227\\245\\346\\234\\254')\"\n"
    "echo data > 'Long File Name.txt'\n"
    "setfattr -n system.ntfs_dos_name -v 'LONGFI~1.TXT' 'Long File Name.txt'\n"
    "setfattr -h -v 0x00000022 -n system.ntfs_attrib_be c\n"
    "touch -d '1960-05-01 12:00:00' abc\n"
    "cd ../links && echo linked > one && ln one two && ln one ../mixed/three\n"
    "mkdir sym && touch fsym\n"
    "setfattr -h -n system.ntfs_reparse_data "
    "-v 0x0c0000a01000000000000200020002000100000078007800 fsym\n"
    "setfattr -h -n system.ntfs_reparse_data "
    "-v 0x0c0000a01000000000000200020002000100000078007800 sym\n"
    "mkdir mount && setfattr -h -n system.ntfs_reparse_data "
    "-v 0x030000a00c000000000002000200020078007800 mount\n";

// Lists one volume twice, through the mount and then through the references, and expects equal
// trees once known differences in what the two can show are evened out.
TEST(NtfsReferences, Ntfs3gTreeReadsThroughTheReferencesAsTheMountShowsIt) {
    NtfsImage image(24 << 20, "");
    std::string out;
    ASSERT_EQ(image.Fill(kFillTree, &out), 0) << out;
    Tree ntfs3g = ListThroughNtfs3g(image);
    // Guards against a script that did nothing: two nearly empty trees would compare equal.
    ASSERT_GT(ntfs3g.size(), 150u);
    // Reparse points the mount cannot follow: their types are checked below.
    for (const char* path : {"links/fsym", "links/sym", "links/mount"}) {
        EXPECT_EQ(ntfs3g.at(path).kind, "?") << path;
        ntfs3g.erase(path);
    }
    // Taken after the mount's listing, since ntfs-3g may write while mounted. Whatever differs at
    // the end was written by the driver.
    const std::string before = image.Bytes();

    Tree seen;
    std::map<std::string, std::vector<std::string>> order;
    std::map<std::string, uint32_t> types;
    {
        // The scope ends before the image is compared, so anything written while closing would be
        // noticed too.
        Mounted m(image);
        ASSERT_NE(m.root, nullptr);
        // The root is passed twice: once for opening files by full path, once as the directory to
        // start from.
        ListThroughReferences(*m.root, *m.root, "", image.box(), seen, order, types);
        // Hidden system files stay out of the root listing.
        for (const std::string& name : order[""]) {
            EXPECT_NE(name[0], '$') << name;
        }
    }
    EXPECT_EQ(types["links/fsym"], 0x05u);
    EXPECT_EQ(types["links/sym"], 0x97u);
    EXPECT_EQ(types["links/mount"], 0x96u);
    for (const char* path : {"links/fsym", "links/sym", "links/mount"}) {
        seen.erase(path);
    }
    // ntfs-3g shows the record's raw link count, in which a Win32 name and its DOS partner are
    // two; a listing counts such a pair as one link, as Windows does.
    for (auto& [path, s] : ntfs3g) {
        // `Long File Name.txt` has a raw count of 2 and is expected with 1. Directories are left
        // out because their count is 0 in both listings and lowering it would wrap.
        if (!s.shortName.empty() && s.kind == "f") {
            --s.links;
        }
    }
    EXPECT_TRUE(seen == ntfs3g) << "references, then ntfs-3g:\n" << Difference(seen, ntfs3g);
    // Upcase order, whatever the case: the listing of "mixed".
    const std::vector<std::string> mixed = {"abc",
                                            "Abd",
                                            "B",
                                            "c",
                                            "Long File Name.txt",
                                            "three",
                                            "\xc3\xa9t\xc3\xa9",
                                            "\xce\xa9mega",
                                            "\xe6\x97\xa5\xe6\x9c\xac"};
    // In plain byte order "Abd" would come first; compared in upper case, "ABC" sorts before
    // "ABD". The last three names follow by their upper-case code units 0x00C9, 0x03A9 and 0x65E5.
    EXPECT_EQ(order["mixed"], mixed);
    // Counted from the vector, so a name listed twice would show here although the map of entries
    // hides it.
    EXPECT_EQ(order["wide"].size(), 150u);
    // Nothing was written by reading.
    EXPECT_TRUE(image.Bytes() == before);
}

std::string Ntfsls(const NtfsImage& image) {
    std::string out;
    EXPECT_EQ(TestSupport::Shell("ntfsls -R -a -l '" + image.path() + "' 2>&1", &out), 0) << out;
    return out;
}

// The ntfsls line of a name (its last field) in the listing; empty when none.
std::string NtfslsLine(const std::string& listing, const std::string& name) {
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        // The length check keeps the subtraction from wrapping. The space put before the name
        // makes it match a whole last word: "abc" is not found in a line ending in "xabc", but it
        // would be in one ending in "x abc".
        if (line.size() > name.size() &&
            line.compare(line.size() - name.size() - 1, name.size() + 1, " " + name) == 0) {
            return line;
        }
    }
    return {};
}

// Changes the tree through the references, reads part of it back there, and closes the volume.
// Only then do ntfs-3g and the checking tools look at the image, so what they see is what reached
// the disk.
TEST(NtfsReferences, ChangesThroughTheReferencesShowInNtfs3gAndTheToolsAcceptThem) {
    NtfsImage image(24 << 20, "");
    std::string out;
    ASSERT_EQ(image.Fill(kFillTree, &out), 0) << out;
    // A fixed pattern (0, 16, 32, 49 and so on) instead of random bytes, so that the expected
    // contents can be built again for the digest at the end.
    const std::string payload = [] {
        std::string bytes(70000, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>((i * 131) >> 3);
        }
        return bytes;
    }();
    // The security request below carries only the address of these bytes, so they must outlive the
    // call.
    const std::vector<uint8_t>& descriptor = ntfs::DefaultSecurityDescriptor();
    {
        Mounted m(image);
        ASSERT_NE(m.root, nullptr);
        rio_dir& root = *m.root;
        {
            std::unique_ptr<rio_file> file(root.create_read_write(u"new.bin", 0, nullptr));
            ASSERT_NE(file, nullptr) << std::hex << root.last_error().GetCode();
            ASSERT_TRUE(
                o_file::write_all(*file, payload.data(), static_cast<uint32_t>(payload.size())));
            // Past the end: the gap reads as zeros.
            (void)file->seek(80000);
            // 70000 bytes are written and the position is moved to 80000, which leaves a gap of
            // 10000 and, with these four bytes, a size of 80004.
            ASSERT_TRUE(o_file::write_all(*file, "tail", 4));
            file->flush();
            EXPECT_TRUE(file->ok()) << std::hex << file->last_error().GetCode();
        }
        {
            std::unique_ptr<rio_file> file(root.open_read_write(u"deep\\a\\small"));
            ASSERT_NE(file, nullptr);
            file->truncate(1000);
            // In the checks below `time_a` comes back as the modification time and `time_b` as the
            // creation time; `time_c` is not read back. The values are milliseconds from 1970.
            sftm_request times;
            times.time_a = -150000000000;  // 1965, before 1970
            times.time_b = 1000;
            times.time_c = 86400000;
            file->control(&times);
            EXPECT_TRUE(file->ok()) << std::hex << file->last_error().GetCode();
        }
        // The calls from here on are not checked one by one; the single root.ok() after them
        // covers the batch. Their order matters: `made` and `made\inner` must exist before
        // anything is renamed into them.
        root.remove_file(u"mixed\\B");
        root.make_dir(u"made", 0755);
        root.make_dir(u"made\\inner", 0755);
        root.make_dir(u"gone", 0755);
        root.remove_dir(u"gone");
        root.rename(u"mixed\\abc", u"made\\moved");
        // A whole subtree moves, so the file shortened above is looked for under `made\inner\a`
        // from now on.
        root.rename(u"deep\\a", u"made\\inner\\a");
        // The new name comes first, the existing file second. This is the fourth link to that
        // file.
        root.make_hard_link(u"made\\link", u"links\\one");
        {
            // The short name is set on an existing entry, so the file is created first, and its
            // handle closes at the end of this block.
            std::unique_ptr<rio_file> file(
                root.create_read_write(u"Long Name Here.txt", 0, nullptr));
            ASSERT_NE(file, nullptr);
        }
        ssfn_request shortName;
        shortName.long_name = u"Long Name Here.txt";
        shortName.short_name = u"LONGNA~1.TXT";
        root.control(&shortName);
        root.set_entry_value(u"made\\moved", 0x3);
        srsq_request security;
        security.name = u"made\\moved";
        security.data = reinterpret_cast<uintptr_t>(descriptor.data());
        security.length = static_cast<uint32_t>(descriptor.size());
        root.control(&security);
        EXPECT_TRUE(root.ok()) << std::hex << root.last_error().GetCode();

        // Refused before anything changes.
        root.make_dir(UString(256, u'n').c_str(), 0755);
        // take_error hands over the error and clears it, so each refused call is judged by its own
        // error. NTFS names end at 255 characters, one fewer than tried here.
        EXPECT_EQ(root.take_error().GetCode(), file_error::create);
        root.rename(u"mixed\\Abd", UString(300, u'r').c_str());
        EXPECT_NE(root.take_error().GetCode(), 0u);
        // The names differ only in case from an existing one, and the lookup ignores case, so this
        // must count as a collision.
        root.rename(u"mixed\\Abd", u"mixed\\C");  // "c" is there
        EXPECT_EQ(root.take_error().GetCode(), file_error::exists);
        root.remove_dir(u"made");  // not empty
        EXPECT_EQ(root.take_error().GetCode(), file_error::remove);
        root.remove_file(u"made");  // a directory
        EXPECT_NE(root.take_error().GetCode(), 0u);
        root.make_hard_link(u"dirlink", u"made");
        EXPECT_NE(root.take_error().GetCode(), 0u);

        // Read back through the references.
        bool ok = false;
        const std::string bytes = ReadAll(root, "new.bin", &ok);
        ASSERT_TRUE(ok);
        // Must hold before the slices below: substr throws when its start lies past the end.
        ASSERT_EQ(bytes.size(), 80004u);
        EXPECT_TRUE(bytes.compare(0, payload.size(), payload) == 0);
        EXPECT_EQ(bytes.substr(70000, 10000), std::string(10000, '\0'));
        std::unique_ptr<rio_dir> made(root.open_dir(u"made"));
        ASSERT_NE(made, nullptr);
        std::unique_ptr<rio_dir> inner(made->open_dir(u"inner"));
        ASSERT_NE(inner, nullptr);
        std::unique_ptr<rio_dir> a(inner->open_dir(u"a"));
        ASSERT_NE(a, nullptr);
        // Found under its new parent with the size and times set before the move, which shows that
        // the rename carried them along.
        std::unique_ptr<i_dir::iterator> it(a->find(u"small"));
        ASSERT_NE(it, nullptr) << std::hex << a->last_error().GetCode();
        EXPECT_EQ(it->size(), 1000);
        EXPECT_EQ(it->modification_time(), -150000000000);
        EXPECT_EQ(it->creation_time(), 1000);
        std::unique_ptr<i_dir::iterator> shortEntry(root.find(u"Long Name Here.txt"));
        ASSERT_NE(shortEntry, nullptr);
        EXPECT_EQ(U8(shortEntry->alt_name()), "LONGNA~1.TXT");
        // The exit path: references closed, the driver flushed and kept.
    }
    // The block above has ended, so references and hold are gone before ntfs-3g mounts the image.
    Tree after = ListThroughNtfs3g(image);
    // Answers an entry of kind "missing" for an absent path, so that a lost file fails its own
    // check instead of throwing and ending the test.
    auto at = [&](const std::string& path) {
        const auto found = after.find(path);
        Seen missing;
        missing.kind = "missing";
        return found == after.end() ? missing : found->second;
    };
    EXPECT_EQ(at("new.bin").size, 80004u);
    EXPECT_EQ(at("made/inner/a/small").size, 1000u);
    EXPECT_EQ(at("made/inner/a/small").mtime, -150000000000);
    EXPECT_EQ(at("made/inner/a/b/c/d/e/f/g/h/big").size, 300000u);
    EXPECT_EQ(at("made/moved").kind, "f");
    EXPECT_EQ(at("made/moved").attributes, 0x3u);
    EXPECT_EQ(at("made/moved").acl, Hex(descriptor.data(), descriptor.size()));
    // This is the mount's raw count: `one`, `two`, `three` and `made/link` make 4. It is checked
    // through the old name as well, since both lead to one record.
    EXPECT_EQ(at("made/link").links, 4u);
    EXPECT_EQ(at("links/one").links, 4u);
    EXPECT_EQ(at("Long Name Here.txt").shortName, "LONGNA~1.TXT");
    EXPECT_EQ(at("made/inner").kind, "d");
    for (const char* gone : {"mixed/B", "mixed/abc", "deep/a", "gone"}) {
        EXPECT_EQ(at(gone).kind, "missing") << gone;
    }
    // Both refused renames must have left the file under its old name.
    EXPECT_EQ(at("mixed/Abd").kind, "f");
    const std::string listing = Ntfsls(image);
    EXPECT_NE(NtfslsLine(listing, "moved"), "") << listing;
    EXPECT_NE(NtfslsLine(listing, "new.bin").find("80004"), std::string::npos) << listing;
    EXPECT_EQ(NtfslsLine(listing, "abc"), "") << listing;
    ExpectToolsAccept(image);
    std::string sha;
    // The digest is computed inside the mount, so the contents, gap included, are also checked as
    // ntfs-3g reads them.
    ASSERT_EQ(image.Fill("sha256sum < new.bin | cut -c1-64", &sha), 0);
    std::string expected = payload + std::string(10000, '\0') + "tail";
    EXPECT_EQ(sha.substr(0, 64), Sha256(expected, image.box()));
}

// The index blocks in use in the directory's "$I30" bitmap, as ntfscat reads it. (ntfsinfo -F
// gives up on an index allocation this large, also on one ntfs-3g made itself.)
uint64_t IndexBlocksInUse(const NtfsImage& image, uint64_t record) {
    std::string bitmap;
    EXPECT_TRUE(image.Cat(record, ntfs::kBitmap, "$I30", bitmap));
    uint64_t blocks = 0;
    for (const char c : bitmap) {
        // Each set bit is one block in use. The cast to an unsigned byte matters: 0xFF in a signed
        // char would widen to 32 set bits instead of 8.
        blocks += static_cast<uint64_t>(__builtin_popcount(static_cast<uint8_t>(c)));
    }
    return blocks;
}

// Grows one directory until its index splits many times, then removes half of the names and checks
// that blocks are given back and that the remaining names are still found in order.
TEST(NtfsReferences, TwoThousandCreatesThenAThousandDeletesInOneDirectory) {
    NtfsImage image(32 << 20, "");
    std::string out;
    // The inode number ntfs-3g reports is the number of the MFT record, which the bitmap is later
    // read by.
    ASSERT_EQ(image.Fill("mkdir many && stat -c %i many", &out), 0) << out;
    const uint64_t record = std::stoull(out);
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        char name[32];
        // 7919 shares no factor with 2000, so every number from 0 to 1999 comes up once, in
        // scattered order: 0, 1919, 1838 and so on. Inserts thus land all over the index instead
        // of only at its end.
        std::snprintf(name, sizeof name, "entry_%04d", (i * 7919) % 2000);
        names.push_back(name);
    }
    std::vector<std::string> survivors;
    {
        Mounted m(image);
        ASSERT_NE(m.root, nullptr);
        for (const std::string& name : names) {
            std::unique_ptr<rio_file> file(
                m.root->create_read_write(U16("many\\" + name).c_str(), 0, nullptr));
            ASSERT_NE(file, nullptr) << name << " " << std::hex << m.root->last_error().GetCode();
        }
    }
    // Splits: dozens of blocks.
    const uint64_t blocksAfterCreates = IndexBlocksInUse(image, record);
    EXPECT_GT(blocksAfterCreates, 40u);
    {
        // A fresh mount, so the directory is read back from the image and not from what the first
        // one held in memory.
        Mounted m(image);
        ASSERT_NE(m.root, nullptr);
        std::unique_ptr<rio_dir> many(m.root->open_dir(u"many"));
        ASSERT_NE(many, nullptr);
        // The lower half goes, in the order of creation: blocks empty and are freed.
        for (const std::string& name : names) {
            // Skips the six characters of "entry_"; "0999" is read as 999 and removed, "1000"
            // stays.
            if (std::stoi(name.substr(6)) < 1000) {
                many->remove_file(U16(name).c_str());
            }
        }
        EXPECT_TRUE(many->ok()) << std::hex << many->last_error().GetCode();
        std::unique_ptr<i_dir::iterator> it(many->list());
        // A null iterator leaves the list empty, and the count below then fails.
        for (; it && it->ok(); it->next()) {
            survivors.push_back(U8(it->name()));
        }
        ASSERT_EQ(survivors.size(), 1000u);
        // Byte order suffices here because the names share one case and one width.
        EXPECT_TRUE(std::is_sorted(survivors.begin(), survivors.end()));
        EXPECT_EQ(survivors.front(), "entry_1000");
        // The exit path: references closed, "DMNT", the driver kept while the tools look.
        it.reset();
        // Everything opened from the driver is closed, innermost first, before the request is
        // sent. The hold remains, so the checks that follow see what the request itself brought to
        // disk, not what a later release would add.
        many.reset();
        m.root.reset();
        dmnt_request exit;
        m.driver->Control(&exit);
        // Emptied blocks went back to the bitmap.
        EXPECT_LT(IndexBlocksInUse(image, record), blocksAfterCreates * 3 / 4);
        ExpectToolsAccept(image);
    }
    ASSERT_EQ(image.Fill("ls -f many", &out), 0) << out;
    std::vector<std::string> shown;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line != "." && line != "..") {
            shown.push_back(line);
        }
    }
    // `ls -f` prints entries unsorted, so they are sorted before the comparison with the names
    // listed earlier.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, survivors);
    // Checked again after the hold was dropped and ntfs-3g has mounted the volume.
    ExpectToolsAccept(image);
}

}  // namespace CORVALEN_UNIT
}  // namespace
