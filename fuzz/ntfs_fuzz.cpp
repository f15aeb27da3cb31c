// Fuzz target: the NTFS driver over an image in memory: mount, the restart pages of $LogFile,
// every record by number with its attribute list, run lists and bounded stream reads (plain,
// compressed, sparse), then a few writes (the log reset before the first, stream bytes, streams
// grown past their end and shrunk back, named values added until the record makes room,
// attributes moved to extension records, records split, the MFT's $DATA cut, a record taken and
// given back, clusters taken and given back) and "DMNT". Every directory index is walked
// (root and blocks), its first names searched again, and in the changed records a name is
// inserted and removed; $Secure's descriptors are read, found again and one is added. Then the
// tree is walked through the Windows references (listings with every entry's answers, each file
// read by path) and changed through them (create, write past the end, rename, move, link,
// short name, attributes, descriptor, delete, mkdir, rmdir), and walked again. Every record is
// also backed up through the backup objects (encrypted files as their raw export and as plain
// files).
//
// Input: the leading part of an image, 512-byte sectors; the disk is zero-filled up to the size
// the boot sector gives (capped), so seeds need not carry the empty tail. Every failure must be a
// Common::Error; a damaged volume never crashes, hangs or overruns.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/file/dir.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "file/driver_hold.h"
#include "file/driver_requests.h"
#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_backup.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_index.h"
#include "file/filesys/ntfs/ntfs_log_file.h"
#include "file/filesys/ntfs/ntfs_objects.h"
#include "file/filesys/ntfs/ntfs_security.h"

namespace {

constexpr uint64_t kMaxSectors = 65536;  // 32 MiB
constexpr uint32_t kRecords = 72;
constexpr uint32_t kReadBytes = 16384;

template <typename F>
void Try(F&& f) {
    try {
        f();
    } catch (const Common::Error&) {
    }
}

void WalkIndex(ntfs::NTFSDriver& driver, ntfs::BaseFileRecord& file, bool change) {
    ntfs::IndexTree tree(driver, file, u"$I30",
                         std::make_unique<ntfs::FileNameKey>(driver.GetUpcaseTable()));
    std::vector<std::vector<uint8_t>> entries;
    Try([&] {
        ntfs::IndexTree::Iterator it(tree);
        for (int n = 0; n < 4000 && it.Advance(); ++n) {
            if (entries.size() < 8) {
                const uint8_t* e = it.entry();
                entries.emplace_back(e, e + ntfs::IndexEntry::Length(e));
            }
        }
    });
    for (const std::vector<uint8_t>& e : entries) {
        Try([&] {
            (void)tree.Find(e.data() + ntfs::indexentry::kKey,
                            ntfs::IndexEntry::KeyLength(e.data()));
        });
    }
    if (!change || entries.empty()) {
        return;
    }
    // A copy of the first entry under another name, without its child, in and out again.
    std::vector<uint8_t> added = entries.front();
    if (ntfs::IndexEntry::HasChild(added.data())) {
        const uint32_t length = ntfs::IndexEntry::Length(added.data()) - 8;
        ntfs::Put<uint16_t>(added.data(), ntfs::indexentry::kLength, static_cast<uint16_t>(length));
        ntfs::Put<uint32_t>(added.data(), ntfs::indexentry::kFlags,
                            ntfs::IndexEntry::Flags(added.data()) & ~ntfs::indexentry::kHasChild);
        added.resize(length);
    }
    if (ntfs::IndexEntry::KeyLength(added.data()) < 68) {
        return;
    }
    ntfs::Put<uint16_t>(added.data(), ntfs::indexentry::kKey + 66, u'~');
    Try([&] { (void)tree.Insert(added.data()); });
    Try([&] {
        const uint8_t* key = added.data() + ntfs::indexentry::kKey;
        const uint32_t keyLength = ntfs::IndexEntry::KeyLength(added.data());
        if (auto it = tree.Find(key, keyLength)) {
            tree.Remove(std::move(it));
        }
    });
}

struct Walked {
    std::vector<UString> files;  // paths, "\\"-separated
    std::vector<UString> directories;
    int budget = 3000;
};

// Every entry's answers, every file read by its path, subdirectories down to a depth.
void WalkReferences(rio_dir& root, rio_dir& dir, const UString& prefix, int depth, Walked& walked,
                    std::vector<uint8_t>& buffer) {
    std::unique_ptr<i_dir::iterator> it(dir.list());
    if (!it) {
        return;
    }
    std::vector<UString> subdirectories;
    for (; it->ok() && walked.budget > 0; it->next(), --walked.budget) {
        const char16_t* name = it->name();
        if (name == nullptr) {
            break;
        }
        const UString path = prefix.empty() ? UString(name) : prefix + u"\\" + name;
        (void)it->size();
        (void)it->allocated_size();
        (void)it->modification_time();
        (void)it->creation_time();
        (void)it->access_time();
        (void)it->attributes();
        (void)it->hidden();
        (void)it->query_u64();
        (void)it->alt_name();
        (void)it->link_count();
        grsq_request security;
        it->control(&security);
        delete[] reinterpret_cast<uint8_t*>(security.data);
        std::unique_ptr<file_identifier> id(it->identifier());
        if (it->type() == 0x80) {
            subdirectories.push_back(name);
            walked.directories.push_back(path);
        } else {
            walked.files.push_back(path);
        }
    }
    for (const UString& path : walked.files) {
        if (walked.budget-- <= 0) {
            break;
        }
        std::unique_ptr<ri_file> file(root.open_file(path.c_str()));
        if (file) {
            uint32_t got = 0;
            file->read(buffer.data(), kReadBytes, got);
            (void)file->seek(file->size() / 2);
            file->read(buffer.data(), 4096, got);
        }
    }
    if (depth >= 6) {
        return;
    }
    for (const UString& name : subdirectories) {
        std::unique_ptr<rio_dir> sub(dir.open_dir(name.c_str()));
        if (sub) {
            WalkReferences(root, *sub, prefix.empty() ? name : prefix + u"\\" + name, depth + 1,
                           walked, buffer);
        }
    }
}

void ChangeThroughReferences(rio_dir& root, const Walked& walked, std::vector<uint8_t>& buffer) {
    std::fill(buffer.begin(), buffer.begin() + 3000, 0x3C);
    {
        std::unique_ptr<rio_file> file(root.create_read_write(u"fz_new", 0, nullptr));
        if (file) {
            uint32_t done = 0;
            file->write(buffer.data(), 3000, done);
            (void)file->seek(9000);
            file->write(buffer.data(), 700, done);
            file->truncate(5000);
            sftm_request times;
            times.time_a = -1000;
            file->control(&times);
        }
    }
    root.make_dir(u"fz_dir", 0755);
    root.make_dir(u"fz_dir\\in", 0755);
    root.rename(u"fz_new", u"fz_dir\\moved");
    root.make_hard_link(u"fz_link", u"fz_dir\\moved");
    root.remove_dir(u"fz_dir\\in");
    ssfn_request shortName;
    shortName.long_name = u"fz_link";
    shortName.short_name = u"FZ_LIN~1";
    root.control(&shortName);
    const std::vector<uint8_t>& descriptor = ntfs::DefaultSecurityDescriptor();
    srsq_request security;
    security.name = u"fz_link";
    security.data = reinterpret_cast<uintptr_t>(descriptor.data());
    security.length = static_cast<uint32_t>(descriptor.size());
    root.control(&security);
    root.set_entry_value(u"fz_link", 0x21);
    // Names from the volume: files renamed, linked and removed; directories moved and removed.
    for (size_t i = 0; i < walked.files.size() && i < 3; ++i) {
        const UString& path = walked.files[i];
        const UString link = u"fz_l" + UString(1, static_cast<char16_t>(u'0' + i));
        root.make_hard_link(link.c_str(), path.c_str());
        root.rename(path.c_str(), (path + u"~").c_str());
        root.remove_file((path + u"~").c_str());
        root.remove_file(link.c_str());
    }
    for (size_t i = 0; i < walked.directories.size() && i < 2; ++i) {
        const UString& path = walked.directories[i];
        const UString moved = u"fz_dir\\d" + UString(1, static_cast<char16_t>(u'0' + i));
        root.rename(path.c_str(), moved.c_str());
    }
    root.remove_dir(u"fz_dir\\d0");
    root.remove_file(u"fz_dir\\moved");
    root.remove_dir(u"fz_dir");
}

// The record's backup through the objects, as a file or (record flag) a directory, with both
// option words: every chunk pulled into a buffer of the size asked for, bounded.
void BackUp(ntfs::NTFSDriver& driver, ntfs::BaseFileRecord& file) {
    const bool directory =
        (ntfs::Get<uint16_t>(file.GetRecordData(), ntfs::record::kFlags) & 0x0002) != 0;
    ntfs::NTFSFileObject object(driver, file);
    for (const uint32_t option : {0u, 3u}) {
        Try([&] {
            std::unique_ptr<FileSystemDriver::BackupObject> backup(
                directory ? ntfs::CreateDirectoryBackup(object, option)
                          : ntfs::CreateFileBackup(object, option));
            std::vector<uint8_t> room;
            for (int pieces = 0; backup->stream_kind != 0 && pieces < 300; ++pieces) {
                if (backup->chunk_size > (1u << 20)) {
                    return;
                }
                room.resize(uint64_t{backup->chunk_size} + 4096);
                const auto address = reinterpret_cast<uintptr_t>(room.data());
                (void)backup->ReadChunk(room.data() + (4096 - address % 4096) % 4096);
            }
        });
    }
}

void LookAt(ntfs::NTFSDriver& driver, uint64_t number, std::vector<uint8_t>& buffer, bool change) {
    ntfs::FileRecordHandle record = driver.OpenFileRecord(number);
    ntfs::BaseFileRecord* file = record.get();
    ntfs::AttributeHandle current;
    uint32_t budget = 64;
    uint64_t largest = 0;
    for (ntfs::Attribute* a = file->NextAttribute(nullptr); a != nullptr && budget > 0; --budget) {
        current.Set(a, true, file);
        const uint64_t size = a->GetDataSize();
        Try([&] { largest = std::max(largest, a->GetAllocatedSize()); });
        Try([&] { (void)a->Read(0, kReadBytes, buffer.data()); });
        Try([&] { (void)a->Read(size / 2, kReadBytes, buffer.data()); });
        Try([&] { (void)a->ReadAligned(0, 4096, buffer.data()); });
        Try([&] { (void)a->ReadPadded(0, 8192, buffer.data(), true); });
        Try([&] { (void)a->SectorOfOffset(size / 3); });
        if (change && a->GetType() == ntfs::kData) {
            std::fill(buffer.begin(), buffer.begin() + 700, 0x5A);
            Try([&] { (void)a->Write(size / 4, 700, buffer.data()); });
            // Growth by clusters (bounded), a write past the end, and back.
            Try([&] { (void)a->SetSize(size + 20000, true); });
            Try([&] { (void)a->Write(size + 30000, 700, buffer.data()); });
            Try([&] { (void)a->SetSize(size + 5, true); });
            Try([&] { (void)a->SetSize(size, true); });
            if (!a->GetName().empty()) {
                Try([&] {
                    file->MoveAttributeToExtension(number, file->GetRecordData(),
                                                   a->GetRecordHeader());
                });
            }
        }
        ntfs::Attribute* next = nullptr;
        Try([&] { next = file->NextAttributeSkippingExtents(a); });
        current.Reset();
        a = next;
    }
    current.Reset();
    Try([&] { WalkIndex(driver, *file, change); });
    if (!change) {
        Try([&] { BackUp(driver, *file); });
    }
    // Every attribute whole: only where no stream claims more than the image could hold.
    if (largest <= kMaxSectors * 512) {
        Try([&] { file->ReadAllAttributes(nullptr); });
    }
    if (change) {
        // Values added until the record converts, moves or splits something to make room.
        for (int i = 0; i < 6; ++i) {
            Try([&] {
                const UString name = {u'z', static_cast<char16_t>(u'a' + i)};
                ntfs::AttributeHandle added(file->CreateAttribute(ntfs::kData, name, true), true,
                                            file);
                (void)added->Write(0, 300, buffer.data());
            });
        }
        Try([&] { file->SetIndexFlag(u"$I30", ntfs::kFileName); });
        Try([&] { file->SplitRecord(number, file->GetRecordData(), nullptr, 0); });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 512) {
        return 0;
    }
    uint32_t total = 0;
    std::memcpy(&total, data + 40, sizeof total);
    const uint64_t given = (size + 511) / 512;
    const uint64_t sectors = std::max(given, std::min<uint64_t>(uint64_t{total} + 1, kMaxSectors));
    if (given > kMaxSectors) {
        return 0;
    }
    Fdisk::Testing::MemoryDisk disk(sectors);
    std::memcpy(disk.Bytes().data(), data, size);
    FileSystemDriver* opened = ntfs::NTFSDriver::TryOpen(&disk, 0, sectors, nullptr);
    if (opened == nullptr) {
        return 0;
    }
    auto driver = std::make_unique<DriverHold>(*opened);
    auto& ntfs = static_cast<ntfs::NTFSDriver&>(*opened);
    std::vector<uint8_t> buffer(kReadBytes + 8192);
    Try([&] {
        // The restart pages as the search finds them.
        ntfs::LogFile log(ntfs);
        uint64_t position = 0;
        for (int i = 0; i < 2; ++i) {
            std::vector<uint8_t> page;
            uint32_t pageSize = 0;
            if (!ntfs::FindNextRestartPage(log, position, page, pageSize)) {
                break;
            }
            position = position == 0 ? pageSize : position * 2;
        }
    });
    // The first change resets the log (or refuses); later writes then go on or are refused.
    Try([&] { ntfs.ResetLogFile(); });
    for (uint64_t number = 0; number < kRecords; ++number) {
        Try([&] { LookAt(ntfs, number, buffer, false); });
    }
    for (uint64_t number = 64; number < 68; ++number) {
        Try([&] { LookAt(ntfs, number, buffer, true); });
    }
    if (ntfs::SecurityStore* store = ntfs.GetSecurityStore()) {
        // Descriptors by id, one found again by content and one added.
        for (uint32_t id = 256; id < 260; ++id) {
            Try([&] {
                const std::vector<uint8_t> d = store->GetDescriptor(id);
                (void)store->AddDescriptor(d.data(), static_cast<uint32_t>(d.size()));
            });
        }
        Try([&] {
            std::fill(buffer.begin(), buffer.begin() + 100, 0x11);
            (void)store->AddDescriptor(buffer.data(), 100);
        });
    }
    Try([&] {
        uint64_t capacity = 0, free = 0, available = 0;
        ntfs.GetSpace(capacity, free, available);
        char16_t label[40];
        ntfs.GetLabel(label, 40);
    });
    Try([&] {
        // The MFT's $DATA cut after its first records, then every record read again.
        ntfs::MftBaseFileRecordImpl& mft = ntfs.mft().base();
        uint8_t* header = nullptr;
        {
            ntfs::AttributeHandle data(mft.FindAttribute(ntfs::kData, 0, {}), true, &mft);
            if (!data) {
                return;
            }
            header = data->GetRecordHeader();
        }
        mft.MoveAttributeToExtension(0, mft.GetRecordData(), header);
    });
    for (uint64_t number = 0; number < kRecords; number += 7) {
        Try([&] { LookAt(ntfs, number, buffer, false); });
    }
    Try([&] {
        ntfs::MftReference reference;
        ntfs.ReleaseFileRecord(ntfs.records().CreateRecord(reference));
    });
    Try([&] {
        uint32_t obtained = 0;
        const std::vector<ntfs::Extent> extents = ntfs.AllocateClusters(5, &obtained);
        ntfs.cluster_allocator().FreeExtents(extents);
    });
    Try([&] {
        std::unique_ptr<rio_dir> root(ntfs.OpenRoot());
        if (!root) {
            return;
        }
        Walked walked;
        WalkReferences(*root, *root, {}, 0, walked, buffer);
        ChangeThroughReferences(*root, walked, buffer);
        Walked again;
        again.budget = 1000;
        WalkReferences(*root, *root, {}, 0, again, buffer);
    });
    Try([&] {
        dmnt_request dmnt;
        ntfs.Control(&dmnt);
    });
    driver.reset();
    return 0;
}
