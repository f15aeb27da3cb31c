/*
 * Drives a dynamic-disk group from blank images to a stored database and compares the result with
 * what independent readers find. AddDos and AddGpt label an image and register it as a model disk;
 * Begin then rereads the model and sets up the group, which Dynamic, Create and Store need.
 * Dynamic turns a disk into a group member, Create adds a volume to the group's records, and Store
 * writes the group out. ExpectReadBack and ExpectLdmtoolShows take the group in memory as the
 * expected state and check the images against it.
 */
#include "fdisk/ver2/ldm/testing/ldm_writer.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "fdisk/ver2/ldm/ldm_create.h"
#include "fdisk/ver2/ldm/ldm_operations.h"
#include "fdisk/ver2/ldm/ldm_store.h"
#include "fdisk/ver2/ldm/testing/ldmtool.h"
#include "fdisk/ver2/ldm/testing/slot_reader.h"
#include "fdisk/ver2/mbr/testing/partition_tools.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/shell.h"

namespace Fdisk::Ldm::Testing {

// Each UTF-16 unit is cut to one char, which keeps ASCII messages readable; code 5 with message
// "no" gives "5 no".
std::string Text(const Error& error) {
    std::string text = std::to_string(error.GetCode()) + " ";
    for (char16_t c : error.GetMessage())
        text.push_back(static_cast<char>(c));
    return text;
}

void LdmWriter::SetUp() {
    GptModelTest::SetUp();
    CORVALEN_REQUIRE_TOOL("ldmtool");
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("sgdisk");
}

uint32_t LdmWriter::AddDos(const std::string& name, const std::string& script, uint64_t sectors) {
    const std::string path = dir.MakeImage(name, sectors * 512);
    // The escaped newline reaches Label as the two characters backslash and n, not as a line
    // break.
    Mbr::Testing::Label(path, "label: dos\\n" + script);
    return AddFailing(path);
}
uint32_t LdmWriter::AddGpt(const std::string& name, const std::string& arguments,
                           uint64_t sectors) {
    // The option -o starts an empty GPT and sgdisk handles its options in order, so the partitions
    // in the arguments have to follow it.
    const std::string path = dir.MakeImage(name, sectors * 512);
    (void)TestSupport::ShellChecked("sgdisk -o " + arguments + " '" + path + "' >/dev/null");
    return AddFailing(path);
}
// Grows keep, failing, ids and paths together, so one index names the same disk in all four; Basic
// and Dynamic take that index, not the disk id.
uint32_t LdmWriter::AddFailing(const std::string& path) {
    Error error;
    keep.push_back(Fdisk::Testing::OpenImage(path, error));
    EXPECT_TRUE(error.IsEmpty());
    // The failing device only borrows the image device, which keep owns; the computer's disk owns
    // the failing device, and the raw pointer in failing lets a test reach it afterwards.
    auto device = std::make_unique<DM::Testing::FailingDisk>(keep.back().get());
    failing.push_back(device.get());
    const uint32_t id =
        TheComputer().AddDisk(std::make_unique<Fdisk::Testing::TestDisk>(std::move(device)));
    images[id] = path;
    ids.push_back(id);
    paths.push_back(path);
    return id;
}
// The head layer is taken after the refresh so that it shows the newly added disks. A later call
// keeps the existing group, so its members and records carry over.
void LdmWriter::Begin() {
    Refresh();
    context.headLayer = Manager().GetHeadLayer();
    if (group == nullptr)
        group = &context.AddGroup(std::make_unique<LdmDiskGroup>(context, "TESTPC-Dg0"));
}
// Each call adds another LdmDisk to the context. Dynamic calls this itself, so a test uses one or
// the other for an index, not both.
LdmDisk& LdmWriter::Basic(size_t index) {
    LdmDisk& disk = context.AddDisk(std::make_unique<LdmDisk>(context, &Disk(ids[index])));
    EXPECT_TRUE(disk.Classify().IsEmpty());
    EXPECT_EQ(disk.type, kLdmDiskBasic);
    return disk;
}
LdmDisk& LdmWriter::Dynamic(size_t index) {
    LdmDisk& disk = Basic(index);
    const Error made = CreateDatabase(*group, disk, TheComputer().GetFactory(), true);
    EXPECT_TRUE(made.IsEmpty()) << Text(made);
    return disk;
}
// Each pair in the list is a disk and its share of the volume. The allocation names the disk by
// objectId, the id of its record in the group, so the disk has to be a member already.
LdmRecord& LdmWriter::Create(LdmVolType layout, uint64_t size, uint32_t stripe,
                             const std::vector<std::pair<LdmDisk*, uint64_t>>& on) {
    std::vector<LdmAllocation> list;
    for (const auto& [disk, n] : on)
        list.push_back({disk->objectId, n, 0});
    LdmVolume* handle = nullptr;
    const Error made = CreateVolume(*group, layout, size, 0, stripe, list, 7, &handle, 0);
    EXPECT_TRUE(made.IsEmpty()) << Text(made);
    return *handle->record;
}
void LdmWriter::Store() {
    // A failed ASSERT leaves only this method; the calling test runs on unless it checks for fatal
    // failures.
    const Error stored = StoreGroup(*group);
    ASSERT_TRUE(stored.IsEmpty()) << Text(stored);
}
void LdmWriter::ExpectReadBack(const LdmDiskGroup& written) {
    Refresh();
    // A fresh context makes the reader learn everything from the images; only the underlying disk
    // pointers are taken over from the written group.
    LdmContext again;
    again.headLayer = Manager().GetHeadLayer();
    // Packed bytes keyed by record id: comparing whole maps finds missing, extra and altered
    // records, whatever slots they landed in.
    std::map<uint64_t, std::vector<uint8_t>> expected;
    for (const auto& r : written.records)
        expected[r->id] = r->buffer;
    std::set<uint64_t> sequences;
    for (const LdmDisk* member : written.members) {
        if (member->type != kLdmDiskDynamic)
            continue;
        LdmDisk& d = again.AddDisk(std::make_unique<LdmDisk>(again, member->disk));
        // Classification and validation come before ReadSlots, which relies on the config area's
        // position and size.
        ASSERT_TRUE(d.Classify().IsEmpty());
        ASSERT_EQ(d.type, kLdmDiskDynamic);
        ASSERT_TRUE(d.ValidateDatabase().IsEmpty());
        EXPECT_EQ(d.dbState, kLdmDbValid);
        EXPECT_EQ(d.groupGuid, written.groupGuid);
        EXPECT_EQ(d.groupName, written.name);
        sequences.insert(d.privHead.GetSequence());
        Testing::SlotRecords slots = Testing::ReadSlots(d);
        std::map<uint64_t, std::vector<uint8_t>> read;
        for (size_t i = 0; i < slots.records.size(); ++i) {
            // A record with missing fragments is not in the list at all; it shows up as a missing
            // id in the comparison below.
            ASSERT_TRUE(slots.unpacked[i]);
            read[slots.records[i]->id] = slots.records[i]->buffer;
        }
        EXPECT_EQ(read, expected) << d.diskGuid;
    }
    // Headers with sequences 5, 5, 5 leave one entry, while 5, 5, 4 leave two and fail. A group
    // without a dynamic member leaves none and fails too.
    EXPECT_EQ(sequences.size(), 1u);
}

// Several layouts share one word: both simple kinds give "simple", and a mirror of stripes gives
// "mirrored". Every value not listed falls to "RAID5".
const char* LdmtoolType(LdmVolType layout) {
    switch (layout) {
        case LdmVolType::kSimpleRestricted:
        case LdmVolType::kSimple:
            return "simple";
        case LdmVolType::kSpanned:
            return "spanned";
        case LdmVolType::kStriped:
            return "striped";
        case LdmVolType::kMirrored:
        case LdmVolType::kRaid01:
            return "mirrored";
        default:
            return "RAID5";
    }
}

// What ldmtool lists of a stored group is what its records hold.
void ExpectLdmtoolShows(const std::vector<std::string>& paths, const LdmDiskGroup& group) {
    const std::string guid = group.groupGuid;
    const std::string shown = Ldmtool(paths, "show diskgroup " + guid);
    EXPECT_EQ(JsonValue(shown, "name"), group.name) << shown;
    // Both sides are sorted before comparing, so listing order does not matter, but a missing or
    // repeated name still fails.
    std::vector<std::string> volumes, disks;
    for (auto it = group.records.rbegin(); it != group.records.rend(); ++it) {
        if ((*it)->type == kLdmVolumeRecord)
            volumes.push_back((*it)->name);
        if ((*it)->type == kLdmDiskRecord)
            disks.push_back((*it)->name);
    }
    std::vector<std::string> listedVolumes = JsonList(shown, "volumes");
    std::vector<std::string> listedDisks = JsonList(shown, "disks");
    std::sort(volumes.begin(), volumes.end());
    std::sort(disks.begin(), disks.end());
    std::sort(listedVolumes.begin(), listedVolumes.end());
    std::sort(listedDisks.begin(), listedDisks.end());
    EXPECT_EQ(listedVolumes, volumes);
    EXPECT_EQ(listedDisks, disks);
    for (const auto& r : group.records) {
        if (r->type == kLdmVolumeRecord) {
            SCOPED_TRACE(r->name);
            const std::string out = Ldmtool(paths, "show volume " + guid + " " + r->name);
            EXPECT_EQ(JsonValue(out, "type"), LdmtoolType(GetLayout(*r))) << out;
            EXPECT_EQ(JsonValue(out, "size"), std::to_string(r->volume.size));
            // The stripe size comes from the first plex only, as ldmtool gives one chunk size for
            // the volume.
            EXPECT_EQ(JsonValue(out, "chunk-size"), std::to_string(FirstPlex(*r)->plex.stripeSize));
            // Empty and one-character hints are not compared.
            if (r->volume.driveHint.size() > 1) {
                EXPECT_EQ(JsonValue(out, "hint"), r->volume.driveHint);
            }
            // Subdisks are summed over all plexes: a mirror of two plexes with one subdisk each
            // must list 2 partitions.
            size_t subdisks = 0;
            for (const LdmRecord* p : PlexesOf(*r))
                subdisks += SubdisksOf(*p).size();
            EXPECT_EQ(JsonList(out, "partitions").size(), subdisks);
        } else if (r->type == kLdmPartitionRecord) {
            SCOPED_TRACE(r->name);
            const std::string out = Ldmtool(paths, "show partition " + guid + " " + r->name);
            EXPECT_EQ(JsonValue(out, "start"), std::to_string(r->subdisk.start)) << out;
            EXPECT_EQ(JsonValue(out, "size"), std::to_string(r->subdisk.size));
            // For a partition record, parent2 is the record of the disk it lies on.
            EXPECT_EQ(JsonValue(out, "disk"), r->parent2->name);
        }
    }
    for (const LdmDisk* d : group.members) {
        SCOPED_TRACE(d->displayName);
        const LdmRecord* record = group.FindById(d->objectId);
        // The name for the query comes from the disk's record, so a member without one ends the
        // check here.
        ASSERT_NE(record, nullptr);
        const std::string out = Ldmtool(paths, "show disk " + guid + " " + record->name);
        EXPECT_EQ(JsonValue(out, "guid"), d->diskGuid) << out;
        EXPECT_EQ(JsonValue(out, "data-start"), std::to_string(d->publicStart));
        EXPECT_EQ(JsonValue(out, "data-size"), std::to_string(d->publicSize));
        EXPECT_EQ(JsonValue(out, "metadata-start"), std::to_string(d->privateStart));
        EXPECT_EQ(JsonValue(out, "metadata-size"), std::to_string(d->privateSize));
    }
}

std::vector<std::tuple<uint64_t, uint64_t, std::string>> SgdiskPartitions(const std::string& path) {
    std::vector<std::tuple<uint64_t, uint64_t, std::string>> out;
    std::istringstream lines(TestSupport::ShellChecked("sgdisk -p '" + path + "'"));
    std::string line;
    bool table = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Number", 0) == 0) {
            table = true;
            continue;
        }
        std::istringstream words(line);
        uint64_t number = 0, first = 0, last = 0;
        std::string size, unit, code;
        // Rows count only after the "Number" heading. The size takes two words, so "1 2048 4095
        // 1024.0 KiB 8300 data" gives (2048, 4095, "8300"); the name is ignored, and blank or
        // shorter lines fail the extraction.
        if (table && words >> number >> first >> last >> size >> unit >> code)
            out.emplace_back(first, last, code);
    }
    return out;
}

}  // namespace Fdisk::Ldm::Testing
