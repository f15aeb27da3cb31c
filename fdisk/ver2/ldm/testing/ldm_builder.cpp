/*
 * Builds disk images with dynamic-disk metadata for tests. Disks are partitioned by command-line
 * tools as they are added, while volumes are only collected; Write then turns both into database
 * records and puts the same records on every disk. The record list and the list of first slots run
 * in parallel and link the two steps, so records must be made before a disk is written. Two free
 * functions work on finished images, one packing an image into a compact seed and one overwriting
 * bytes in place.
 */
#include "fdisk/ver2/ldm/testing/ldm_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "fdisk/ver2/ldm/ldm_format.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Fdisk::Ldm::Testing {

namespace {

constexpr uint64_t kCommit = 0x20;
constexpr uint64_t kTimeStamp = 0x01D9000000000000ull;

void WriteSectorTo(std::fstream& file, uint64_t sector, const uint8_t* bytes, size_t size = 512) {
    file.seekp(static_cast<std::streamoff>(sector * 512));
    file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// The text must fit the 14 bytes, as the copy does not check. Filling first leaves zeros behind a
// shorter text: "ACTIVE" is followed by eight.
void State(std::array<uint8_t, 14>& field, const char* text) {
    field.fill(0);
    std::memcpy(field.data(), text, std::strlen(text));
}

}  // namespace

// The seed is the sector count in four little-endian bytes, then 515 bytes per kept sector: a
// three-byte position and the 512 bytes of content. Sectors of zeros and VBLK sectors without any
// fragment are left out. A partial sector at the end of the image is ignored.
std::string FuzzSeed(const std::string& path, uint64_t sectors, uint64_t privateStart) {
    const std::string image = TestSupport::ReadFile(path);
    std::string seed(4, '\0');
    little_endian::PutLe32(reinterpret_cast<uint8_t*>(seed.data()), static_cast<uint32_t>(sectors));
    for (uint64_t s = 0; s < sectors && (s + 1) * 512 <= image.size(); ++s) {
        const char* sector = image.data() + s * 512;
        if (std::all_of(sector, sector + 512, [](char c) { return c == 0; }))
            continue;
        // Only the first slot's signature is tested; the loop then reads the fragment count of all
        // four 128-byte slots and stops at the first one in use.
        bool emptySlots = std::memcmp(sector, "VBLK", 4) == 0;
        for (int slot = 0; slot < 4 && emptySlots; ++slot)
            emptySlots = VblkHeader::From(reinterpret_cast<const uint8_t*>(sector) + slot * 128)
                             .GetFragmentCount() == 0;
        if (emptySlots)
            continue;
        // Sectors from the private region on are counted back from the image's end, with bit 23 as
        // the mark. With 65536 sectors, sector 65535 becomes 0x800000 and 65530 becomes 0x800005,
        // stored as 05 00 80.
        const uint64_t code = s >= privateStart ? 0x800000 + (sectors - 1 - s) : s;
        seed.push_back(static_cast<char>(code));
        seed.push_back(static_cast<char>(code >> 8));
        seed.push_back(static_cast<char>(code >> 16));
        seed.append(sector, 512);
    }
    return seed;
}

void PatchFile(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
    // Opening for both reading and writing keeps the existing content; output mode alone would
    // truncate the image. The offset is in bytes, unlike the sector numbers of WriteSectorTo.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Takes the first two GUIDs for the group and the host, so disks get theirs from the third on, in
// the order they are added.
DynamicDiskSet::DynamicDiskSet(std::string name, uint32_t guidBase)
    : groupName(std::move(name)), guidCounter_(guidBase) {
    groupGuid = NextGuid();
    hostGuid = NextGuid();
}

std::string DynamicDiskSet::NextGuid() {
    char text[40];
    ++guidCounter_;
    // The counter goes into both the first and the last field. With a base of 0 the first GUID
    // starts with 5eed0001 and ends with c0ffee000001. The 36 characters and the terminator fit
    // the buffer.
    std::snprintf(text, sizeof text, "%08x-1d2c-11f0-8a5b-%012llx", 0x5eed0000u + guidCounter_,
                  0xc0ffee000000ull + guidCounter_);
    return text;
}

size_t DynamicDiskSet::AddMbrDisk(const std::string& path, uint64_t sectors) {
    const std::string script =
        "label: dos\nunit: sectors\nstart=63, size=" + std::to_string(sectors - 63) + ", type=42\n";
    std::string out;
    // An EXPECT, because a fatal assertion cannot be used in a function that returns a value; the
    // disk is therefore recorded even if partitioning failed. The path stands in single quotes and
    // must not contain one.
    EXPECT_EQ(TestSupport::Shell(
                  "printf '" + script + "' | sfdisk --no-reread -q '" + path + "' 2>&1", &out),
              0)
        << out;
    BuiltDisk d;
    d.path = path;
    d.sectors = sectors;
    // The private region takes the last sectors of the image, and the public region fills the
    // space from sector 63 up to it. One partition covers both.
    d.privateStart = sectors - kPrivateRegionSize;
    d.privateSize = kPrivateRegionSize;
    d.publicStart = 63;
    d.publicSize = d.privateStart - 63;
    d.diskGuid = NextGuid();
    disks.push_back(d);
    // This index is what a subdisk's disk field refers to.
    return disks.size() - 1;
}

size_t DynamicDiskSet::AddGptDisk(const std::string& path, uint64_t sectors) {
    std::string out;
    EXPECT_EQ(
        TestSupport::Shell(
            "sgdisk -o -n 1:2048:4095 -t 1:4201 -n 2:4096:0 -t 2:4200 '" + path + "' 2>&1", &out),
        0)
        << out;
    BuiltDisk d;
    d.path = path;
    d.sectors = sectors;
    d.gpt = true;
    // The metadata partition's 1 MiB at 1 MiB, the data partition up to the last usable sector.
    d.privateStart = 2048;
    d.privateSize = kPrivateRegionSize;
    d.publicStart = 4096;
    // The last 33 sectors belong to the backup GPT. With 65536 sectors the last usable one is
    // 65502, which gives a size of 61407.
    d.publicSize = (sectors - 34) - 4096 + 1;
    d.diskGuid = NextGuid();
    disks.push_back(d);
    return disks.size() - 1;
}

void DynamicDiskSet::AddVolume(const VolumeSpec& volume) {
    volumes.push_back(volume);
}

// Rebuilds the whole record list from the disks and volumes. Parents come before children, because
// a plex needs its volume's id and a subdisk those of its plex and disk. One counter numbers them
// all: with four disks the group is 1, the disks 2 to 5, the first volume 6, its plex 7 and its
// subdisk 8.
void DynamicDiskSet::MakeRecords() {
    records.clear();
    uint64_t id = 1;
    LdmRecord group;
    group.type = kLdmDiskGroupRecord;
    group.version = 3;
    group.id = id++;
    group.name = groupName;
    group.group.guidText = groupGuid;
    group.group.commitId = kCommit;
    group.group.configCopies = 0xFFFFFFFF;
    group.group.logCopies = 0xFFFFFFFF;
    records.push_back(group);
    for (size_t i = 0; i < disks.size(); ++i) {
        LdmRecord disk;
        disk.type = kLdmDiskRecord;
        disk.version = 3;
        disk.id = id++;
        disk.name = "Disk" + std::to_string(i + 1);
        disk.disk.guidText = disks[i].diskGuid;
        disk.disk.commitId = kCommit;
        disks[i].recordId = disk.id;
        disks[i].recordName = disk.name;
        records.push_back(disk);
    }
    // Counts across all volumes, so subdisk names stay unique per disk: the second subdisk on
    // Disk1 is Disk1-02, whichever volume it serves.
    std::vector<uint32_t> subdiskCounts(disks.size(), 0);
    uint32_t number = 5;
    for (const VolumeSpec& v : volumes) {
        LdmRecord volume;
        volume.type = kLdmVolumeRecord;
        volume.version = 5;
        volume.id = id++;
        volume.name = v.name;
        volume.volume.typeText = v.raid5 ? "raid5" : "gen";
        volume.volume.text2 = "";
        State(volume.volume.state, "ACTIVE");
        volume.volume.typeByte = v.raid5 ? 4 : 3;
        volume.volume.volumeNumber = number++;
        volume.volume.flags = v.raid5 ? 0x13 : 0x11;
        volume.volume.components = static_cast<uint32_t>(v.plexes.size());
        volume.volume.commitId = kCommit;
        volume.volume.secondId = kCommit - 1;
        volume.volume.size = v.size;
        volume.volume.partitionType = 7;
        // Derives the GUID from the record id, so it is repeatable: id 6 gives the bytes 0x46 to
        // 0x55. The bytes wrap, so ids 256 apart would share a GUID.
        for (int b = 0; b < 16; ++b)
            volume.volume.guid[b] = static_cast<uint8_t>(0x40 + b + volume.id);
        volume.volume.driveHint = v.driveHint;
        const uint64_t volumeId = volume.id;
        records.push_back(volume);
        for (size_t p = 0; p < v.plexes.size(); ++p) {
            const PlexSpec& ps = v.plexes[p];
            LdmRecord plex;
            plex.type = kLdmComponentRecord;
            plex.version = 3;
            plex.id = id++;
            char name[64];
            std::snprintf(name, sizeof name, "%s-%02zu", v.name.c_str(), p + 1);
            plex.name = name;
            plex.plex.state = "ACTIVE";
            plex.plex.layout = ps.layout;
            plex.plex.subdisks = static_cast<uint32_t>(ps.subdisks.size());
            plex.plex.commitId = kCommit;
            plex.plex.parentId = volumeId;
            plex.plex.stripeSize = ps.stripeSize;
            plex.plex.columns = ps.columns;
            const uint64_t plexId = plex.id;
            records.push_back(plex);
            for (const SubdiskSpec& s : ps.subdisks) {
                LdmRecord sd;
                sd.type = kLdmPartitionRecord;
                sd.version = 3;
                sd.id = id++;
                std::snprintf(name, sizeof name, "%s-%02u", disks[s.disk].recordName.c_str(),
                              ++subdiskCounts[s.disk]);
                sd.name = name;
                sd.subdisk.logCommitId = kCommit;
                sd.subdisk.start = s.start;
                sd.subdisk.volumeOffset = s.volumeOffset;
                sd.subdisk.size = s.size;
                sd.subdisk.parentId = plexId;
                sd.subdisk.diskId = disks[s.disk].recordId;
                sd.subdisk.column = s.column;
                records.push_back(sd);
            }
        }
    }
    // Fragments in consecutive slots from the first VBLK on; a record's group number is the
    // slot of its first fragment.
    firstSlots.clear();
    uint32_t slot = kFirstVblkSlot;
    for (LdmRecord& r : records) {
        r.Pack();
        for (uint32_t f = 0; f < r.fragments; ++f) {
            VblkHeader h;
            // A record of three fragments starting at slot 20 gets headers for slots 20, 21 and
            // 22, all with group number 20 and with indexes 0, 1 and 2 of 3.
            h.Set(slot + f, slot, static_cast<uint16_t>(f), static_cast<uint16_t>(r.fragments));
            h.WriteTo(r.buffer.data() + f * kVblkSize);
        }
        firstSlots.push_back(slot);
        slot += r.fragments;
    }
}

void DynamicDiskSet::Write() {
    MakeRecords();
    for (const BuiltDisk& d : disks)
        WriteDisk(d);
}

void DynamicDiskSet::WriteDisk(const BuiltDisk& d) {
    std::fstream file(d.path, std::ios::in | std::ios::out | std::ios::binary);
    // The fatal assertion leaves only this function; Write still goes on to the next disk.
    ASSERT_TRUE(file.good()) << d.path;
    const uint64_t c = d.privateStart;

    PrivHead head;
    head.SetMagic();
    head.SetVersion(2, 12);
    head.SetTimeStamp(kTimeStamp);
    head.SetSequence(sequence);
    head.SetLastCopy(kLastPrivHead);
    head.SetSecondCopy(kSecondPrivHead);
    head.SetDiskGuid(d.diskGuid);
    head.SetHostGuid(hostGuid);
    head.SetGroupGuid(groupGuid);
    head.SetGroupName(groupName);
    head.SetPublic(d.publicStart, d.publicSize);
    head.SetPrivate(d.privateStart, d.privateSize);
    head.SetConstants();
    head.Seal();
    // An MBR disk gets this extra copy at a fixed sector of the image; the two copies below lie
    // relative to the private region on both kinds of disk.
    if (!d.gpt)
        WriteSectorTo(file, kMbrPrivHeadSector, head.Data());
    WriteSectorTo(file, c + kSecondPrivHead, head.Data());
    WriteSectorTo(file, c + kLastPrivHead, head.Data());

    TocBlock toc;
    toc.SetMagic();
    toc.SetSequence(sequence);
    toc.SetEntry(0, "config", kConfigStart, kConfigSize);
    toc.SetEntry(1, "log", kLogStart, kLogSize);
    toc.Seal();
    for (uint64_t t : kTocSectors)
        WriteSectorTo(file, c + t, toc.Data());

    uint32_t counts[6] = {};
    uint64_t transaction = 0;
    for (const LdmRecord& r : records) {
        ++counts[r.type];
        // The group record is always present, so the result is the common commit id, 0x20.
        transaction = std::max(transaction, kCommit);
    }
    Vmdb vmdb;
    vmdb.SetMagic();
    vmdb.SetHighestSlot(kNewHighestSlot);
    vmdb.SetLayout();
    vmdb.SetState(vmdbState);
    vmdb.SetVersion(4, 10);
    vmdb.SetGroupName(groupName);
    vmdb.SetGroupGuid(groupGuid);
    vmdb.SetTransactionId(transaction);
    vmdb.SetCounts(counts[1], counts[2], counts[3], counts[4]);
    vmdb.SetTimeStamp(kTimeStamp);
    WriteSectorTo(file, c + kConfigStart, vmdb.Data());

    // Every slot from the first VBLK to the highest: the records, then empty slots.
    std::vector<uint8_t> area((kNewHighestSlot + 1) * size_t{kVblkSize}, 0);
    // The area starts at slot 0, so slot s lies at s times the slot size. Each slot first gets an
    // empty header, which the records copied afterwards overwrite; together they must end by the
    // highest slot, as the copy does not check.
    for (uint32_t s = kFirstVblkSlot; s <= kNewHighestSlot; ++s) {
        VblkHeader h;
        h.Set(s, 0, 0, 0);
        std::fill_n(area.begin() + s * kVblkSize, kVblkSize, 0);
        h.WriteTo(area.data() + s * kVblkSize);
    }
    for (size_t i = 0; i < records.size(); ++i)
        std::copy(records[i].buffer.begin(), records[i].buffer.end(),
                  area.begin() + firstSlots[i] * kVblkSize);
    // Skips one sector both on disk and in the area, so the VMDB written above is kept.
    file.seekp(static_cast<std::streamoff>((c + kConfigStart + 1) * 512));
    file.write(reinterpret_cast<const char*>(area.data() + kSectorSize),
               static_cast<std::streamsize>(area.size() - kSectorSize));

    for (uint32_t k = 0; k < 2; ++k) {
        Klog klog;
        klog.Set(k, 3, transaction);
        WriteSectorTo(file, c + kLogStart + k, klog.Data());
    }
}

}  // namespace Fdisk::Ldm::Testing
