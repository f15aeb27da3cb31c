/*
 * A small file system for tests: names, directories, sizes and cluster lists live in memory in
 * TestVolume, while file data goes through the driver's block cache to the device.
 * RecognizeTestVolume checks the header that FormatTestVolume wrote and makes a driver for one of
 * two syntaxes. Directory objects then look entries up in the volume's maps and open TestFile
 * objects on shared file nodes. Apart from the header, none of the structure is put on the disk,
 * so a new TestVolume starts with an empty root whatever was stored before.
 */
#include "file/testing/test_driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/file/file_object.h"
#include "common/file/file_type.h"
#include "common/util/little_endian.h"
#include "file/driver_requests.h"
#include "tests/support/text.h"

namespace FileTesting {

namespace {

// Site 20 gives 0x4654455300000014.
uint64_t Tag(uint32_t site) {
    return (0x4654455300000000ull | site);
}

// The site tells refusals with the same code apart, such as 25 and 35, which both raise create.
[[noreturn]] void Raise(uint32_t site, uint32_t code) {
    throw Common::Error(Tag(site), code);
}

using Entry = TestVolume::Entry;
using FileNode = TestVolume::FileNode;

// A listing: a copy of the entries at its start (or one entry), walked in key order.
class TestIterator : public FileSystemDriver::IteratorObject {
public:
    // The entries are copies, but a copy shares its file node: names and types are those of the
    // moment of listing, while size, times and mode follow later changes to the file.
    TestIterator(TestVolume& volume, std::vector<Entry> entries)
        : volume_(volume), entries_(std::move(entries)) {}

    void Advance() override {
        // With three entries the third Advance raises. The index then stands past the end, and the
        // getters must not be called any more.
        if (++index_ >= entries_.size()) {
            Raise(1, file_error::end_of_file);
        }
    }
    [[nodiscard]] file_identifier* GetIdentifier() override {
        // Made anew for each call and not kept here, so its release is up to the caller.
        return new the_identifier(Current().name.c_str());
    }
    [[nodiscard]] const char16_t* GetName() override { return Current().name.c_str(); }
    [[nodiscard]] uint64_t GetSize() override {
        return Current().file != nullptr ? Current().file->size : 0;
    }
    [[nodiscard]] uint64_t GetAllocatedSize() override {
        // Counts whole clusters: a 100-byte file in one 4096-byte cluster answers 4096 here and
        // 100 in GetSize.
        return Current().file != nullptr ? Current().file->clusters.size() * volume_.cluster_bytes()
                                         : 0;
    }
    [[nodiscard]] uint32_t GetType() override { return Current().type; }
    [[nodiscard]] uint64_t GetModificationTime() override { return Time(0); }
    [[nodiscard]] uint64_t GetCreationTime() override { return Time(1); }
    [[nodiscard]] uint64_t GetAccessTime() override { return Time(2); }
    [[nodiscard]] bool IsHidden() override { return Current().name[0] == u'.'; }
    [[nodiscard]] uint64_t GetEntryId() override {
        // Hard links share a node and so answer the same number; a directory answers its directory
        // id.
        return Current().file != nullptr ? Current().file->number : Current().directory;
    }
    [[nodiscard]] uint32_t GetAttributes() override {
        return Current().file != nullptr ? Current().file->attributes : Current().attributes;
    }
    [[nodiscard]] uint32_t GetMode() override {
        return Current().file != nullptr ? Current().file->mode : 040755;
    }
    [[nodiscard]] uint32_t GetLinkCount() override {
        return Current().file != nullptr ? Current().file->links : 1;
    }
    [[nodiscard]] const char16_t* GetShortName() override {
        return Current().shortName.empty() ? nullptr : Current().shortName.c_str();
    }
    [[nodiscard]] const char16_t* GetLinkTarget() override {
        return Current().type == file_type_symlink ? Current().target.c_str() : nullptr;
    }

    // Public because TestDirectory::OpenFileAt takes the file node from it.
    [[nodiscard]] const Entry& Current() const { return entries_[index_]; }

private:
    [[nodiscard]] uint64_t Time(int which) const {
        return Current().file != nullptr ? static_cast<uint64_t>(Current().file->times[which]) : 0;
    }

    TestVolume& volume_;
    std::vector<Entry> entries_;
    size_t index_ = 0;
};

}  // namespace

// One open file.
class TestFile : public FileSystemDriver::FileObject {
public:
    TestFile(TestVolume& volume, std::shared_ptr<FileNode> node)
        : volume_(volume), node_(std::move(node)) {
        // Marks the file as open until the destructor clears the mark. FileObjectFor, CreateFile
        // and RemoveFile go by it.
        node_->open = this;
    }
    ~TestFile() override { node_->open = nullptr; }

    [[nodiscard]] uint64_t GetSize() override { return node_->size; }

    // Maps a byte position to a sector counted from cluster 0. With 8 sectors of 512 bytes per
    // cluster, position 5000 is byte 904 of the second cluster, sector 1 within it; if that
    // cluster is number 7, the answer is 7 * 8 + 1 = 57. A position beyond the allocated clusters
    // raises seek.
    [[nodiscard]] uint64_t GetSector(uint64_t position) override {
        const uint64_t index = position / volume_.cluster_bytes();
        if (index >= node_->clusters.size()) {
            Raise(10, file_error::seek);
        }
        return ClusterBlock(node_->clusters[index]) +
               position % volume_.cluster_bytes() / Driver().sector_size();
    }

    void ReadAt(void* buffer, uint64_t position, uint32_t length, uint32_t& done) override {
        done = 0;
        // Reading at or past the end is no error: done stays 0, which TestBackupObject takes as
        // the end of the data.
        if (position >= node_->size) {
            return;
        }
        const uint64_t wanted = std::min<uint64_t>(length, node_->size - position);
        const uint64_t clusterBytes = volume_.cluster_bytes();
        const uint32_t sectors = volume_.cluster_sectors();
        auto* out = static_cast<uint8_t*>(buffer);
        while (done < wanted) {
            const uint64_t at = position + done;
            const size_t index = at / clusterBytes;
            const uint64_t offset = at % clusterBytes;
            const uint64_t piece = std::min(wanted - done, clusterBytes - offset);
            // Partial clusters go through a cached block instead. With 4096-byte clusters, 10000
            // bytes from position 1000 are read as 3096 from a block, 4096 in bulk and 2808 from a
            // block.
            if (offset == 0 && piece == clusterBytes) {
                // Whole clusters that follow each other on the volume go in one bulk read.
                size_t run = 1;
                // The run stops at the last cluster, at a gap in the numbers, or where one more
                // whole cluster would exceed the bytes still wanted. Clusters 5, 6 and 9 give a
                // run of 2, then one of 1.
                while (index + run < node_->clusters.size() &&
                       node_->clusters[index + run] == node_->clusters[index] + run &&
                       (run + 1) * clusterBytes <= wanted - done) {
                    ++run;
                }
                Driver().ReadSectorsUnaligned(out + done, ClusterBlock(node_->clusters[index]),
                                              run * sectors, sectors);
                done += static_cast<uint32_t>(run * clusterBytes);
                continue;
            }
            const FileSystemDriver::BlockRef block =
                Driver().GetBlock(ClusterBlock(node_->clusters[index]), sectors);
            std::memcpy(out + done, block.Data() + offset, piece);
            done += static_cast<uint32_t>(piece);
        }
    }

    // Allocates the clusters first, then copies piece by piece through cached blocks. On a full
    // volume it writes what fits and raises disk_full after that.
    void WriteAt(const void* buffer, uint64_t position, uint32_t length, uint32_t& done) override {
        done = 0;
        if (length == 0) {
            return;
        }
        const uint64_t clusterBytes = volume_.cluster_bytes();
        const uint32_t sectors = volume_.cluster_sectors();
        // With size 100 and a write at 300, bytes 100 to 299 become part of the file and could
        // show what an earlier truncation left. A write that starts at or before the size leaves
        // no such gap.
        if (position > node_->size) {
            ZeroTail();
        }
        const uint64_t end = position + length;
        bool full = false;
        // An end of 9000 needs three clusters of 4096, since two hold only 8192.
        while (node_->clusters.size() * clusterBytes < end) {
            try {
                node_->clusters.push_back(volume_.TakeCluster());
            } catch (const Common::Error&) {
                // Kept as a flag rather than raised at once, because the clusters gained so far
                // can still take part of the data.
                full = true;
                break;
            }
        }
        const uint64_t room = node_->clusters.size() * clusterBytes;
        // The comparison keeps room - position from wrapping when even the start lies beyond the
        // clusters. With room 8192, position 8000 and length 500, 192 bytes are writable.
        const uint64_t writable = room > position ? std::min<uint64_t>(length, room - position) : 0;
        const auto* in = static_cast<const uint8_t*>(buffer);
        while (done < writable) {
            const uint64_t at = position + done;
            const uint64_t offset = at % clusterBytes;
            const uint64_t piece = std::min(writable - done, clusterBytes - offset);
            // The last argument is true for a piece that replaces the whole cluster; a partial
            // piece needs the old bytes around it.
            const FileSystemDriver::BlockRef block =
                Driver().GetBlock(ClusterBlock(node_->clusters[at / clusterBytes]), sectors,
                                  offset == 0 && piece == clusterBytes);
            std::memcpy(block.Data() + offset, in + done, piece);
            block.SetDirty();
            done += static_cast<uint32_t>(piece);
            // The maximum keeps a write inside the file from shrinking it. Raised with each piece,
            // the size covers just the bytes already copied if a later GetBlock throws.
            node_->size = std::max(node_->size, at + piece);
        }
        // done is a reference and already holds the partial count, so the caller can read it
        // although the call throws.
        if (full && done < length) {
            Raise(11, file_error::disk_full);
        }
    }

    void SetSize(uint64_t size) override {
        const uint64_t clusterBytes = volume_.cluster_bytes();
        // Rounds up: 9000 bytes need 3 clusters of 4096, and 0 bytes need none.
        const size_t needed = (size + clusterBytes - 1) / clusterBytes;
        if (size < node_->size) {
            // Old bytes past the new size stay in the last kept cluster; ZeroTail clears them when
            // the file grows again.
            volume_.FreeClusters(*node_, needed);
            node_->size = size;
            return;
        }
        // Must run before the size changes, as ZeroTail finds the tail from the old size.
        ZeroTail();
        const size_t before = node_->clusters.size();
        try {
            while (node_->clusters.size() < needed) {
                node_->clusters.push_back(volume_.TakeCluster());
            }
        } catch (const Common::Error&) {
            // Growth is all or nothing: the clusters gained are given back and the size still has
            // its old value. WriteAt, in contrast, keeps what it got.
            volume_.FreeClusters(*node_, before);
            throw;
        }
        node_->size = size;
    }

    void SetTimes(int64_t a, int64_t b, int64_t c) override {
        node_->times[0] = a;
        node_->times[1] = b;
        node_->times[2] = c;
    }

    void Flush() override {
        ++volume_.fileFlushes;
        // The driver is not told which file asked; the flush is the same one for the whole volume.
        Driver().Flush();
    }

    [[nodiscard]] FileSystemDriver::BackupObject* CreateBackupObject(uint32_t) override {
        return MakeFileBackupObject(volume_, *this, node_);
    }
    [[nodiscard]] FileSystemDriver::RestoreObject* CreateRestoreObject(uint32_t) override {
        return MakeFileRestoreObject(*this, node_);
    }

private:
    [[nodiscard]] FileSystemDriver& Driver() const { return volume_.driver(); }
    [[nodiscard]] uint64_t ClusterBlock(uint64_t cluster) const {
        return cluster * volume_.cluster_sectors();
    }
    // Clears the bytes of the last cluster beyond the size, which an earlier truncation may have
    // left, before the file grows over them.
    void ZeroTail() {
        const uint64_t clusterBytes = volume_.cluster_bytes();
        const uint64_t offset = node_->size % clusterBytes;
        const size_t index = node_->size / clusterBytes;
        // Nothing to clear when the size ends on a cluster boundary, as for an empty file, or when
        // no cluster lies there. For size 5000 and 4096-byte clusters, the offset is 904 and 3192
        // bytes are cleared.
        if (offset == 0 || index >= node_->clusters.size()) {
            return;
        }
        const FileSystemDriver::BlockRef block =
            Driver().GetBlock(ClusterBlock(node_->clusters[index]), volume_.cluster_sectors());
        std::memset(block.Data() + offset, 0, clusterBytes - offset);
        block.SetDirty();
    }

    TestVolume& volume_;
    std::shared_ptr<FileNode> node_;
};

namespace {

// One directory of the volume.
class TestDirectory : public FileSystemDriver::DirectoryObject {
public:
    // Keeps the id and no pointer to the node: Node() looks it up for each operation, so an id
    // that the volume does not know raises not_found.
    TestDirectory(TestVolume& volume, uint32_t id)
        : DirectoryObject(volume.driver(), id), volume_(volume) {}

    [[nodiscard]] FileSystemDriver::IteratorObject* CreateIterator() override {
        const TestVolume::DirNode& node = Node();
        // An iterator must start on an entry, because its getters index the list without a check.
        if (node.entries.empty()) {
            Raise(20, file_error::end_of_file);
        }
        std::vector<Entry> entries;
        for (const auto& [key, entry] : node.entries) {
            entries.push_back(entry);
        }
        return new TestIterator(volume_, std::move(entries));
    }

    [[nodiscard]] FileSystemDriver::IteratorObject* FindEntry(const UString& name) override {
        return new TestIterator(volume_, {Find(name, 21)});
    }

    [[nodiscard]] FileSystemDriver::IteratorObject* FindEntryByIdentifier(
        const file_identifier& id) override {
        return FindEntry(NameOf(id));
    }

    [[nodiscard]] uint32_t LookupDirectory(const UString& name) override {
        // Recorded before the search, so names that are not found are in the list too, in the
        // spelling given.
        volume_.lookups.push_back(name);
        const Entry& entry = Find(name, 22);
        if (entry.type != file_type_directory) {
            Raise(23, file_error::open);
        }
        return entry.directory;
    }

    [[nodiscard]] FileSystemDriver::FileObject* OpenFile(const UString& name) override {
        return OpenEntry(Find(name, 24));
    }

    [[nodiscard]] FileSystemDriver::FileObject* OpenFileAt(
        FileSystemDriver::IteratorObject& entry) override {
        // Takes the node from the iterator's copy without a new lookup, so a rename since the
        // listing does not matter. An iterator of another class makes the cast throw
        // std::bad_cast.
        return OpenEntry(dynamic_cast<TestIterator&>(entry).Current());
    }

    [[nodiscard]] FileSystemDriver::FileObject* OpenFileByIdentifier(
        const file_identifier& id) override {
        return OpenFile(NameOf(id));
    }

    [[nodiscard]] FileSystemDriver::FileObject* CreateFile(const UString& name) override {
        TestVolume::DirNode& node = Node();
        const auto it = node.entries.find(volume_.Key(name));
        // An existing file is emptied in place: its node stays, with number, mode and attributes,
        // and its other links see it empty too. Directories and symlinks, which have no node, and
        // open files are refused.
        if (it != node.entries.end()) {
            Entry& entry = it->second;
            if (entry.file == nullptr || entry.file->open != nullptr) {
                Raise(25, file_error::create);
            }
            volume_.FreeClusters(*entry.file, 0);
            entry.file->size = 0;
            return volume_.FileObjectFor(entry.file);
        }
        Entry& entry = AddEntry(name, file_type_regular, 44);
        entry.file = volume_.NewFile();
        return volume_.FileObjectFor(entry.file);
    }

    void RemoveFile(const UString& name) override {
        TestVolume::DirNode& node = Node();
        const auto it = node.entries.find(volume_.Key(name));
        if (it == node.entries.end()) {
            Raise(26, file_error::not_found);
        }
        Entry& entry = it->second;
        if (entry.type == file_type_directory) {
            Raise(27, file_error::remove);
        }
        if (entry.file != nullptr) {
            // Refused even when other links remain; the open TestFile still works on the node's
            // clusters.
            if (entry.file->open != nullptr) {
                Raise(28, file_error::remove);
            }
            // The data goes with the last link: of two, the first removal leaves the count at 1
            // and the clusters in place.
            if (--entry.file->links == 0) {
                volume_.FreeClusters(*entry.file, 0);
            }
        }
        node.entries.erase(it);
    }

    void RemoveDirectory(const UString& name) override {
        TestVolume::DirNode& node = Node();
        const auto it = node.entries.find(volume_.Key(name));
        if (it == node.entries.end()) {
            Raise(29, file_error::not_found);
        }
        // The type is tested first, as the directory id means something only for a directory
        // entry.
        if (it->second.type != file_type_directory ||
            !volume_.Directory(it->second.directory).entries.empty()) {
            Raise(30, file_error::remove);
        }
        // Comes before the erase, which destroys the entry that holds the id.
        volume_.RemoveDirectoryNode(it->second.directory);
        node.entries.erase(it);
    }

    void MakeDirectory(const UString& name) override {
        AddEntry(name, file_type_directory, 31).directory = volume_.NewDirectory(id());
    }

    void Rename(const UString& oldName, DirectoryObject& target, const UString& newName) override {
        TestVolume::DirNode& from = Node();
        TestVolume::DirNode& to = volume_.Directory(target.id());
        const auto it = from.entries.find(volume_.Key(oldName));
        if (it == from.entries.end()) {
            Raise(32, file_error::not_found);
        }
        // An entry already under the new key is not replaced; at this point neither directory has
        // been changed.
        if (to.entries.count(volume_.Key(newName)) != 0) {
            Raise(33, file_error::exists);
        }
        // Copied because the erase below destroys the original. The copy shares the file node, so
        // an open file stays usable.
        Entry entry = it->second;
        entry.name = newName;
        from.entries.erase(it);
        if (entry.type == file_type_directory) {
            // Only the link to the parent changes; the directory keeps its id, and with it its
            // entries.
            volume_.Directory(entry.directory).parent = target.id();
        }
        to.entries.emplace(volume_.Key(newName), entry);
    }

    void MakeLink(const UString& existingName, DirectoryObject& target,
                  const UString& newName) override {
        const Entry& existing = Find(existingName, 34);
        // Directories and symlinks have no file node to share and cannot be linked.
        if (existing.file == nullptr) {
            Raise(35, file_error::create);
        }
        TestVolume::DirNode& to = volume_.Directory(target.id());
        if (to.entries.count(volume_.Key(newName)) != 0) {
            Raise(36, file_error::exists);
        }
        // Both names now point at one node, so data, size, mode and times are common to them, and
        // the link count is kept there.
        Entry entry = existing;
        entry.name = newName;
        ++entry.file->links;
        to.entries.emplace(volume_.Key(newName), entry);
    }

    void MakeSymlink(const UString& name, const UString& target) override {
        AddEntry(name, file_type_symlink, 37).target = target;
    }

    void SetAttributes(const UString& name, uint32_t attributes) override {
        // A file's attributes live in the node and change for all its links; directories and
        // symlinks keep theirs in the entry.
        Entry& entry = FindMutable(name, 38);
        (entry.file != nullptr ? entry.file->attributes : entry.attributes) = attributes;
    }

    void SetMode(const UString& name, uint32_t mode) override {
        Entry& entry = FindMutable(name, 39);
        if (entry.file == nullptr) {
            Raise(40, file_error::not_supported);
        }
        // Replaces the low twelve bits and keeps the file type above them: 0100644 set to 0755
        // becomes 0100755. Type bits in the argument are ignored.
        entry.file->mode = (entry.file->mode & ~07777u) | (mode & 07777u);
    }

    void SetShortName(const UString& name, const UString& shortName) override {
        FindMutable(name, 43).shortName = shortName;
    }

    // Links are left to the generic streams.
    [[nodiscard]] FileSystemDriver::BackupObject* CreateBackupObject(
        FileSystemDriver::IteratorObject* entry, uint32_t) override {
        // A null entry stands for the directory itself.
        if (entry != nullptr) {
            Raise(45, file_error::not_supported);
        }
        return MakeDirectoryBackupObject(volume_);
    }
    [[nodiscard]] FileSystemDriver::RestoreObject* CreateRestoreObject(uint32_t) override {
        return MakeDirectoryRestoreObject();
    }

private:
    [[nodiscard]] TestVolume::DirNode& Node() { return volume_.Directory(id()); }

    // A new entry of the name; an existing one raises exists.
    Entry& AddEntry(const UString& name, uint32_t type, uint32_t site) {
        TestVolume::DirNode& node = Node();
        // try_emplace leaves an existing entry untouched and tells in second whether it inserted,
        // so one lookup does both. The key may be folded, while the entry keeps the spelling
        // given.
        const auto placed = node.entries.try_emplace(volume_.Key(name));
        if (!placed.second) {
            Raise(site, file_error::exists);
        }
        placed.first->second.name = name;
        placed.first->second.type = type;
        return placed.first->second;
    }

    // The caller passes its own site, so that the error shows which operation missed the name.
    [[nodiscard]] Entry& FindMutable(const UString& name, uint32_t site) {
        TestVolume::DirNode& node = Node();
        const auto it = node.entries.find(volume_.Key(name));
        if (it == node.entries.end()) {
            Raise(site, file_error::not_found);
        }
        return it->second;
    }
    [[nodiscard]] const Entry& Find(const UString& name, uint32_t site) {
        return FindMutable(name, site);
    }

    [[nodiscard]] static UString NameOf(const file_identifier& id) {
        // An identifier of another class gives null here and raises open.
        const auto* named = dynamic_cast<const the_identifier*>(&id);
        if (named == nullptr) {
            Raise(41, file_error::open);
        }
        return named->name();
    }

    [[nodiscard]] FileSystemDriver::FileObject* OpenEntry(const Entry& entry) {
        // A symlink has no node either, so it is refused rather than followed.
        if (entry.file == nullptr) {
            Raise(42, file_error::open);
        }
        return volume_.FileObjectFor(entry.file);
    }

    TestVolume& volume_;
};

}  // namespace

// The volume.

TestVolume::TestVolume(FileSystemDriver& driver, const TestVolumeHeader& header, bool foldCase)
    : driver_(driver),
      clusterSectors_(little_endian::GetLe32(header.clusterSectors)),
      foldCase_(foldCase) {
    // The zero test guards the division after it. Two clusters are the least, since the header
    // takes the first: 15 sectors in clusters of 8 make 1 and are refused.
    if (clusterSectors_ == 0 || driver.sector_count() / clusterSectors_ < 2) {
        Raise(50, file_error::corrupted);
    }
    // A label that fills its field has no terminator, hence the bounded length.
    label_ =
        TestSupport::U16(std::string(header.label, strnlen(header.label, sizeof header.label)));
    // Sectors that do not fill a cluster are left out: 16385 sectors in clusters of 8 give 2048.
    usedClusters_.assign(driver.sector_count() / clusterSectors_, false);
    usedClusters_[0] = true;  // the header's
    dirs_[0] = DirNode{};
}

uint64_t TestVolume::cluster_bytes() const {
    // Widened before the multiplication, so that the product is formed in 64 bits.
    return static_cast<uint64_t>(clusterSectors_) * driver_.sector_size();
}

// The form under which entries are stored and compared. With folding, readme.txt becomes
// README.TXT; only the ASCII letters a to z change, so other letters still differ by case.
UString TestVolume::Key(const UString& name) const {
    UString key = name;
    if (foldCase_) {
        for (char16_t& c : key) {
            if (c >= u'a' && c <= u'z') {
                c = static_cast<char16_t>(c - u'a' + u'A');
            }
        }
    }
    return key;
}

TestVolume::DirNode& TestVolume::Directory(uint32_t id) {
    // Uses find because operator[] would create a directory for an unknown id.
    const auto it = dirs_.find(id);
    if (it == dirs_.end()) {
        Raise(51, file_error::not_found);
    }
    return it->second;
}

uint32_t TestVolume::NewDirectory(uint32_t parent) {
    const uint32_t id = nextDirectory_++;
    dirs_[id].parent = parent;
    return id;
}

std::shared_ptr<TestVolume::FileNode> TestVolume::NewFile() {
    auto node = std::make_shared<FileNode>();
    node->number = nextFile_++;
    return node;
}

FileSystemDriver::FileObject* TestVolume::FileObjectFor(const std::shared_ptr<FileNode>& node) {
    // A second opening gets the object that is already there, so a node has one TestFile at a
    // time.
    if (node->open != nullptr) {
        return node->open;
    }
    return new TestFile(*this, node);
}

uint64_t TestVolume::TakeCluster() {
    // Takes the lowest free cluster, so a file written to an empty volume gets neighbouring ones,
    // which ReadAt can join into a run. Cluster 0 is marked from the start and is not handed out.
    const auto it = std::find(usedClusters_.begin(), usedClusters_.end(), false);
    if (it == usedClusters_.end()) {
        Raise(52, file_error::disk_full);
    }
    *it = true;
    const uint64_t cluster = static_cast<uint64_t>(it - usedClusters_.begin());
    // The old content is of no use to the new owner, hence the same argument as for a full
    // overwrite in WriteAt. The block is marked dirty here because SetSize may reserve a cluster
    // without writing to it.
    const FileSystemDriver::BlockRef block =
        driver_.GetBlock(cluster * clusterSectors_, clusterSectors_, true);
    block.SetDirty();
    return cluster;
}

// Frees from the end until keep clusters remain; 0 empties the file, and a keep at or above the
// count does nothing. The size is left to the caller.
void TestVolume::FreeClusters(FileNode& node, size_t keep) {
    while (node.clusters.size() > keep) {
        const uint64_t cluster = node.clusters.back();
        node.clusters.pop_back();
        usedClusters_[cluster] = false;
        // The cache is told as well, since the block's data no longer belongs to a file.
        driver_.DiscardBlock(cluster * clusterSectors_);
    }
}

uint64_t TestVolume::FreeClusterCount() const {
    return static_cast<uint64_t>(std::count(usedClusters_.begin(), usedClusters_.end(), false));
}

void TestVolume::GetSpace(uint64_t& capacity, uint64_t& free, uint64_t& available) const {
    // The capacity includes the header's cluster, the free space does not: a fresh volume of 16384
    // sectors of 512 bytes in clusters of 8 has 8388608 bytes, of which 2047 * 4096 = 8384512 are
    // free.
    capacity = driver_.sector_count() * driver_.sector_size();
    free = FreeClusterCount() * cluster_bytes();
    available = free;
}

void TestVolume::GetLabel(char16_t* buffer, uint32_t units) const {
    // Without this, units - 1 would wrap around. With 5 units, TESTVOL is cut to TEST and the
    // terminator.
    if (units == 0) {
        return;
    }
    const size_t n = std::min<size_t>(label_.size(), units - 1);
    std::copy_n(label_.data(), n, buffer);
    buffer[n] = 0;
}

int TestVolume::Compare(const file_identifier* a, const file_identifier* b) const {
    const auto* x = dynamic_cast<const the_identifier*>(a);
    const auto* y = dynamic_cast<const the_identifier*>(b);
    // A null argument also comes out of the cast as null and is refused the same way.
    if (x == nullptr || y == nullptr) {
        Raise(53, file_error::open);
    }
    // Compares the keys, so two spellings that find the same entry are equal.
    return Key(x->name()).compare(Key(y->name()));
}

void TestVolume::Normalize(UString& path) const {
    path = Key(path);
}

void TestVolume::CountRequest(const void* request) {
    if (request_tag(request) == control_tag("MKFF")) {
        ++mkffRequests;
    }
}

FileSystemDriver::DirectoryObject* TestVolume::MakeDirectoryObject(uint32_t id) {
    // Checked before the count, so directoryObjectsMade rises only for objects really made.
    if (!HasDirectory(id)) {
        Raise(54, file_error::not_found);
    }
    ++directoryObjectsMade;
    return new TestDirectory(*this, id);
}

template <class Base>
TestDriverOf<Base>::~TestDriverOf() {
    // The directory objects refer to the volume, so they are dropped while it still exists.
    this->ClearDirectoryCache();
    try {
        // An exception that left the destructor would end the program.
        this->Flush();
    } catch (const Common::Error&) {
        // Traced by the framework with the runs it drops.
    }
}

// The destructor's body is in this source, so it is instantiated here for both bases; other
// sources could not link to it otherwise.
template class TestDriverOf<FileSystemDriverPosix>;
template class TestDriverOf<FileSystemDriverWindows>;

// Answers null for a driver that is neither of the two test drivers.
TestVolume* VolumeOf(FileSystemDriver* driver) {
    if (auto* posix = dynamic_cast<TestPosixDriver*>(driver)) {
        return &posix->volume();
    }
    if (auto* windows = dynamic_cast<TestWindowsDriver*>(driver)) {
        return &windows->volume();
    }
    return nullptr;
}

// Recognition and formatting.

Fdisk::Error FormatTestVolume(Fdisk::SimpleDisk& device, uint64_t first, uint32_t clusterSectors,
                              Syntax syntax, const std::string& label) {
    const uint32_t size = device.GetSectorSize();
    // aligned_alloc wants a size that is a multiple of the alignment, and its memory goes back
    // through free, hence the deleter.
    std::unique_ptr<void, decltype(&std::free)> sector(std::aligned_alloc(size, size), &std::free);
    std::memset(sector.get(), 0, size);
    TestVolumeHeader header{};
    std::memcpy(header.magic, kTestVolumeMagic, sizeof header.magic);
    little_endian::PutLe32(header.clusterSectors, clusterSectors);
    little_endian::PutLe32(header.syntax, static_cast<uint32_t>(syntax));
    // A longer label is cut to the field; the zeroed header ends a shorter one.
    std::memcpy(header.label, label.data(), std::min(label.size(), sizeof header.label));
    std::memcpy(sector.get(), &header, sizeof header);
    return device.IoOp(Fdisk::SimpleDisk::kWrite, first, sector.get(), 1);
}

FileSystemDriver* RecognizeTestVolume(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                      uint64_t sectorCount, const void* bootSector,
                                      Common::Error*) {
    if (bootSector == nullptr) {
        Raise(60, file_error::not_supported);
    }
    TestVolumeHeader header;
    // Copied out, so the boot sector needs no particular alignment.
    std::memcpy(&header, bootSector, sizeof header);
    if (std::memcmp(header.magic, kTestVolumeMagic, sizeof header.magic) != 0) {
        Raise(61, file_error::not_supported);
    }
    // A syntax value other than kWindows, known or not, gives the Posix driver.
    if (little_endian::GetLe32(header.syntax) == static_cast<uint32_t>(Syntax::kWindows)) {
        return new TestWindowsDriver(device, firstSector, sectorCount, header, true);
    }
    return new TestPosixDriver(device, firstSector, sectorCount, header, false);
}

}  // namespace FileTesting
