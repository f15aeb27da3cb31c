// Helpers of the zip fuzz targets: walks an archive through every operation of zip_file and
// reads its members, recording what came out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/file/file_errors.h"
#include "common/ustring.h"
#include "common/zip/zip_file.h"

namespace zip_fuzz {

// Walks an opened archive and aborts with a message on stderr as soon as two answers contradict
// each other or a failure comes without an error. WalkArchive lists the entries, opens the first
// ones by position and by identifier and looks them up by name, while ReadMember drains the opened
// files. One byte budget goes by reference through these reads, so it bounds the walk as a whole
// and not just one member. Damaged input is no reason to abort: it can end as a Walk with ok
// false, a member not read whole or a listing that stops as corrupted.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "zip fuzz: %s\n", what);
    std::abort();
}

// Bounds that keep one input fast: the archive may claim up to 65535 members of 4 GiB each.
inline constexpr uint32_t kMaxEntries = 70000;
// Entries past this number still have their name, size and type checked, but are neither opened
// nor recorded.
inline constexpr uint32_t kMaxMembersRead = 64;
// Second reads count too. A piece that no longer fits is not asked for at all, so a small member
// may still be read after a large one was cut off.
inline constexpr uint64_t kMaxBytesRead = 8u << 20;

struct Member {
    UString name;
    int64_t size = 0;
    bool read_whole = false;  // read to its end with the CRC-32 matching
    // Stays 0 when the read stops early, while length then still counts the bytes that came.
    uint64_t hash = 0;        // of the bytes delivered
    uint64_t length = 0;
};

struct Walk {
    bool ok = false;  // the central directory was read
    int64_t base = 0;
    uint32_t entries = 0;
    std::vector<Member> members;
};

// Reads a member to its end in pieces of varying size.
inline void ReadMember(si_file& file, Member& member, uint64_t& budget) {
    static uint8_t buffer[65536];
    uint64_t hash = 0xcbf29ce484222325ull;
    // Cycled so that reads start at uneven offsets: 0, 1, 8, 520, 66056 while each is filled. The
    // largest piece equals the buffer size; a larger one would overrun it.
    uint32_t pieces[] = {1, 7, 512, 65536, 3, 4096};
    for (size_t step = 0;; ++step) {
        uint32_t want = pieces[step % 6];
        if (want > budget)
            return;  // not read whole
        uint32_t got = 0;
        file.read(buffer, want, got);
        if (got > want)
            Fail("read delivered more than asked");
        budget -= got;
        for (uint32_t i = 0; i < got; ++i)
            hash = (hash ^ buffer[i]) * 0x100000001b3ull;
        member.length += got;
        if (file.failed())
            return;
        // Only an empty read without an error counts as the end, so even a member of size 0 takes
        // one read.
        if (got == 0)
            break;
        if (member.length > static_cast<uint64_t>(member.size))
            Fail("member longer than its size");
    }
    member.hash = hash;
    if (member.length != static_cast<uint64_t>(member.size))
        Fail("member ended without error before its size");
    member.read_whole = true;
    // The end stays the end, and members cannot be rewound.
    uint32_t got = 1;
    // got starts at 1 so that a read which leaves it untouched is caught too.
    file.read(buffer, 1, got);
    if (got != 0 || file.failed())
        Fail("read after the end");
    // Comes last because the refused rewind leaves its error on the file.
    file.rewind();
    if (file.last_error().GetCode() != file_error::not_supported)
        Fail("rewind of a member");
}

inline Walk WalkArchive(zip_file& zip) {
    Walk walk;
    walk.base = zip.base_offset();
    walk.entries = zip.entry_count();
    std::unique_ptr<i_dir::iterator> it(zip.list());
    if (it == nullptr) {
        if (zip.last_error().GetCode() == 0)
            Fail("list failed without error");
        return walk;
    }
    walk.ok = true;
    uint64_t budget = kMaxBytesRead;
    uint32_t count = 0;
    for (; it->ok(); it->next()) {
        // Counted before the test: entry 70000 passes, entry 70001 aborts.
        if (++count > kMaxEntries)
            Fail("listing does not end");
        Member member;
        const char16_t* name = it->name();
        if (name == nullptr)
            Fail("entry without name");
        member.name = name;
        member.size = it->size();
        (void)it->allocated_size();
        if (it->type() != file_type_regular)
            Fail("entry of another type");
        // Skips the push_back below as well, so members holds at most 64 entries while the listing
        // is still followed to its end.
        if (count > kMaxMembersRead)
            continue;

        std::unique_ptr<file_identifier> id(it->identifier());
        std::unique_ptr<file_in_zip> file(zip.open_file_at(it.get()));
        if (file != nullptr) {
            if (zip.failed())
                Fail("open succeeded with an error");
            ReadMember(*file, member, budget);
        } else if (zip.ok()) {
            Fail("open failed without error");
        }
        if (id != nullptr) {
            std::unique_ptr<i_dir::iterator> again(zip.find_by_id(id.get()));
            if (again != nullptr && (again->name() == nullptr || member.name != again->name()))
                Fail("find_by_id gave another entry");
            std::unique_ptr<file_identifier> copy(id->clone());
            if (copy != nullptr && zip.compare_ids(id.get(), copy.get()) != 0)
                Fail("identifier differs from its clone");
            std::unique_ptr<file_in_zip> byId(zip.open_file_by_id(id.get()));
            if (byId != nullptr && count <= 4) {
                Member other;
                other.size = member.size;
                ReadMember(*byId, other, budget);
                // Compared only if both reads reached the end, since the second draws on the same
                // budget and may stop with hash 0.
                if (member.read_whole && other.read_whole && other.hash != member.hash)
                    Fail("member read twice gave other bytes");
            }
        }
        // Find by name, with the requested name folded to lower case.
        UString lower = member.name;
        for (char16_t& c : lower)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        std::unique_ptr<i_dir::iterator> found(zip.find(lower.c_str()));
        if (found == nullptr && zip.ok())
            Fail("find failed without error");
        walk.members.push_back(std::move(member));
    }
    if (it->last_error().GetCode() != file_error::end_of_file &&
        it->last_error().GetCode() != file_error::corrupted)
        Fail("listing ended with an unexpected error");

    // A copy of the archive object lists the same entries.
    std::unique_ptr<zip_file> copy(zip.open_dir(u"."));
    if (copy != nullptr) {
        std::unique_ptr<i_dir::iterator> other(copy->list());
        uint32_t n = 0;
        // Stops at the end of the recorded members, so the copy is compared over the first 64
        // entries at most.
        for (; other != nullptr && other->ok() && n < walk.members.size(); other->next(), ++n) {
            if (walk.members[n].name != other->name())
                Fail("copy lists other names");
        }
    }
    std::unique_ptr<file_in_zip> missing(zip.open_file(u"no such member \u0100"));
    if (missing != nullptr)
        Fail("opened a member that is not there");
    return walk;
}

}  // namespace zip_fuzz
