// Mounting an NTFS volume: the boot-sector checks, the geometry, the owned objects in their
// order, the volume information; and the driver's volume-wide operations.
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_objects.h"

#include <algorithm>
#include <cstring>

#include "common/file/file_identifier.h"
#include "file/driver_requests.h"
#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/filesys/ntfs/ntfs_extend_indexes.h"
#include "file/filesys/ntfs/ntfs_log_file.h"
#include "file/filesys/ntfs/ntfs_security.h"
#include "file/open_file_system_driver.h"
#include "file/write_back_trace.h"

namespace ntfs {

namespace {
// The low bits carry a number for the check that failed, as in kTag | 3. TryOpen compares whole
// tags, so renumbering a check can change how a refusal is reported.
constexpr uint64_t kTag = 0x4E54460100000000ull;

int Sign(int order) noexcept {
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The geometry of a clusters-per-record byte: a cluster count, or a power of two of bytes.
uint32_t SectorsPerUnit(int8_t value, uint32_t sectorsPerCluster, uint32_t sectorSize) {
    // A positive byte counts clusters: 1 with 8 sectors per cluster gives 8 sectors.
    if (value > 0) {
        return static_cast<uint32_t>(value) * sectorsPerCluster;
    }
    // The byte is widened before it is negated, because -(-128) does not fit an int8_t. A value of
    // -10 gives a shift of 10, which means 1024 bytes.
    const uint32_t shift = static_cast<uint32_t>(-static_cast<int32_t>(value));
    // Shifting a 32-bit one by 32 or more is undefined, so such a byte is refused first.
    if (shift >= 32) {
        Raise(kTag | 1, file_error::corrupted);
    }
    // 1024 bytes are 2 sectors of 512. With sectors of 4096 bytes the division gives 0, which
    // CheckBootSector refuses.
    return (uint32_t{1} << shift) / sectorSize;
}
}  // namespace

// The constructor reports failure by throwing; here a Common::Error becomes a null return, with
// the reason in refusal when the caller passed one. Other exception types pass through. On success
// refusal is cleared, and the caller receives an object made with new.
FileSystemDriver* NTFSDriver::TryOpen(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                      uint64_t sectorCount, const void* bootSector,
                                      Common::Error* refusal) {
    try {
        auto* driver = new NTFSDriver(device, firstSector, sectorCount, bootSector);
        if (refusal != nullptr) {
            *refusal = Common::Error();
        }
        return driver;
    } catch (const Common::Error& error) {
        if (refusal != nullptr) {
            // Without the boot signature and the "NTFS" name the volume is no NTFS; with them,
            // a check that failed says the volume is damaged.
            const bool notNtfs = error.GetTag() == (kTag | 3) || error.GetTag() == (kTag | 4);
            *refusal = notNtfs || error.GetCode() != file_error::corrupted
                           ? error
                           : MarkRefusal(error, RefusalKind::kDamaged);
        }
        return nullptr;
    }
}

NTFSDriver::NTFSDriver(Fdisk::SimpleDisk* device, uint64_t firstSector, uint64_t sectorCount,
                       const void* bootSector)
    : FileSystemDriverWindows(device, firstSector, sectorCount) {
    // A constructor that throws gets no destructor call, so the catch block below has to tear down
    // whatever was already built.
    try {
        if (sector_size() < 512) {
            Raise(kTag | 2, file_error::corrupted);
        }
        // Declared outside the branch below so that the block reference outlives the pointer taken
        // from it, up to the end of the checks.
        BlockRef held;
        const uint8_t* boot = static_cast<const uint8_t*>(bootSector);
        // Without a boot sector from the caller, the volume's own first sector is read.
        if (boot == nullptr) {
            held = GetBlock(0, 1);
            boot = held.Data();
        }
        // This comes first because it sets the cluster, record and index sizes and the MFT
        // position, which the objects built after it take from the driver.
        CheckBootSector(boot);
        mft_ = std::make_unique<Mft>(*this);
        records_ = std::make_unique<FileRecordCache>(*this);
        attrDefs_ = std::make_unique<AttrDefTable>();
        attrDefs_->Load(*this);
        upcase_ = std::make_unique<UpcaseTable>();
        upcase_->Load(*this);
        clusters_ = std::make_unique<ClusterAllocator>(*this);
        LoadVolumeInformation();
        // The version is the major number in the high byte and the minor in the low one. Version
        // 3.1 is 0x0301 and gets the three stores; version 1.2 is 0x0102 and leaves their pointers
        // null.
        if (version_ >= 0x0300) {
            security_ = std::make_unique<SecurityStore>(*this);
            objectIds_ = std::make_unique<ObjectIdIndex>(*this);
            reparse_ = std::make_unique<ReparseIndex>(*this);
        }
    } catch (...) {
        DestroyOwned();
        throw;
    }
}

// Refuses by throwing. The fields are assigned only after the raw values have passed, but two
// later checks work on assigned fields, so a throw can leave part of the geometry set; the
// constructor then gives up the whole object.
void NTFSDriver::CheckBootSector(const uint8_t* boot) {
    // This check and the next are the two whose tags TryOpen reads as "no NTFS here"; the failures
    // after them count as damage.
    if (Get<uint16_t>(boot, boot::kSignature) != 0xAA55) {
        Raise(kTag | 3, file_error::corrupted);
    }
    if (std::memcmp(boot + boot::kOemId, "NTFS    ", 8) != 0) {
        Raise(kTag | 4, file_error::corrupted);
    }
    const uint8_t spc = boot[boot::kSectorsPerCluster];
    // A power of two shares no bit with the number below it: 8 & 7 is 0 and passes, 6 & 5 is 4 and
    // is refused.
    if (spc == 0 || spc > 128 || (spc & (spc - 1)) != 0) {
        Raise(kTag | 5, file_error::corrupted);
    }
    const uint64_t total = Get<uint64_t>(boot, boot::kTotalSectors);
    const uint64_t mft = Get<uint64_t>(boot, boot::kMftCluster);
    const uint64_t mirror = Get<uint64_t>(boot, boot::kMftMirrCluster);
    // These values are kept in 32 bits further down, so a set upper half is refused rather than
    // cut off.
    if ((total >> 32) != 0 || (mft >> 32) != 0 || (mirror >> 32) != 0) {
        Raise(kTag | 6, file_error::corrupted);
    }
    if (mft == 0 || mirror == 0 || mirror == mft) {
        Raise(kTag | 7, file_error::corrupted);
    }
    const auto perRecord = static_cast<int8_t>(boot[boot::kClustersPerRecord]);
    // Either a cluster count of at least 1, or a power of two from 2^9 = 512 to 2^16 = 65536
    // bytes. Zero and the other negative values are refused.
    if (!((perRecord >= 1) || (perRecord >= -16 && perRecord <= -9))) {
        Raise(kTag | 8, file_error::corrupted);
    }
    const auto perIndex = static_cast<int8_t>(boot[boot::kClustersPerIndex]);
    if (perIndex == 0) {
        Raise(kTag | 9, file_error::corrupted);
    }
    // The geometry is laid out in device sectors: a boot sector that counts sectors of another
    // size would put every cluster elsewhere.
    if (Get<uint16_t>(boot, boot::kBytesPerSector) != sector_size()) {
        Raise(kTag | 10, file_error::corrupted);
    }
    totalSectors_ = static_cast<uint32_t>(total);
    sectorsPerCluster_ = spc;
    // Sectors that do not fill a cluster are dropped: 1000007 sectors at 8 per cluster make 125000
    // clusters, with 7 sectors left over.
    clusterCount_ = totalSectors_ / spc;
    // Only whole clusters have to fit on the device; the leftover sectors are not counted here.
    if (clusterCount_ * spc > sector_count()) {
        Raise(kTag | 11, file_error::corrupted);
    }
    bytesPerCluster_ = spc * sector_size();
    sectorsPerRecord_ = SectorsPerUnit(perRecord, spc, sector_size());
    sectorsPerIndex_ = SectorsPerUnit(perIndex, spc, sector_size());
    // Records or index blocks smaller than a device sector cannot be laid out in sectors.
    if (sectorsPerRecord_ == 0 || sectorsPerIndex_ == 0 ||
        uint64_t{sectorsPerRecord_} * sector_size() > 0x10000 ||
        uint64_t{sectorsPerIndex_} * sector_size() > 0x10000000) {
        Raise(kTag | 12, file_error::corrupted);
    }
    bytesPerRecord_ = sectorsPerRecord_ * sector_size();
    bytesPerIndex_ = sectorsPerIndex_ * sector_size();
    mftCluster_ = static_cast<uint32_t>(mft);
}

void NTFSDriver::LoadVolumeInformation() {
    FileRecordHandle volume = OpenFileRecord(kVolumeRecord);
    BaseFileRecord* record = volume.get();
    AttributeHandle info(record->FindAttribute(kVolumeInformation, 0, {}), true, record);
    if (!info) {
        Raise(kTag | 14, file_error::corrupted);
    }
    uint8_t bytes[12] = {};
    if (info->Read(0, sizeof bytes, bytes) < sizeof bytes) {
        Raise(kTag | 15, file_error::read);
    }
    // Byte 8 is the major and byte 9 the minor version, so 3 and 1 become 0x0301, a form that
    // compares in version order.
    version_ = static_cast<uint16_t>(bytes[8] << 8 | bytes[9]);
    std::memset(objectId_, 0, sizeof objectId_);
    AttributeHandle id(record->FindAttribute(kObjectId, 0, {}), true, record);
    // The object id is optional. An older volume, a missing or short attribute or a short read
    // leaves it all zero, and the mount goes on.
    if (version_ >= 0x0300 && id && id->GetDataSize() >= 16) {
        // Read into a local first, so that a short read leaves no partial id in objectId_.
        uint8_t value[16] = {};
        if (id->Read(0, 16, value) == 16) {
            std::memcpy(objectId_, value, 16);
        }
    }
}

// Runs the constructor's order backwards, so an object goes before those it was built on.
// Resetting an empty pointer does nothing, which lets this serve a half-finished constructor too.
void NTFSDriver::DestroyOwned() noexcept {
    reparse_.reset();
    objectIds_.reset();
    security_.reset();
    clusters_.reset();
    upcase_.reset();
    attrDefs_.reset();
    records_.reset();
    // The pointer is null if the mount failed before the MFT was made. Close() runs while mft_ is
    // still set, and after the record cache is gone.
    if (mft_) {
        mft_->Close();
    }
    mft_.reset();
}

NTFSDriver::~NTFSDriver() {
    // The cached directory objects hold a reference to this driver, so they go while its tables
    // still exist.
    ClearDirectoryCache();
    DestroyOwned();
    try {
        // The flush comes last so that blocks changed during the teardown are written too. A
        // destructor must not let an exception out, so a failed write is traced instead.
        Flush();
    } catch (const Common::Error& failure) {
        TraceWriteBackFailure(first_sector(), failure,
                              u"An NTFS volume's changed blocks could not be written at unmount");
    }
}

void NTFSDriver::GetSpace(uint64_t& capacity, uint64_t& free, uint64_t& available) {
    capacity = totalSectors_ * sector_size();
    free = clusters_->GetFreeCount() * bytesPerCluster_;
    // No quota or reserve is taken off, so both figures are the same.
    available = free;
}

// The units include the closing zero: a buffer of 12 receives at most 11 characters, and a longer
// label is cut.
void NTFSDriver::GetLabel(char16_t* buffer, uint32_t units) {
    if (buffer == nullptr || units == 0) {
        return;
    }
    // Ended before the volume record is opened, so a missing name or an exception still leaves an
    // empty string.
    buffer[0] = 0;
    FileRecordHandle volume = OpenFileRecord(kVolumeRecord);
    AttributeHandle name(volume->FindAttribute(kVolumeName, 0, {}), true, volume.get());
    // mkntfs writes an empty $VOLUME_NAME on a volume without a label: no text, no read.
    if (!name || name->GetDataSize() == 0) {
        return;
    }
    std::vector<char16_t> text(units - 1);
    // With room for the closing zero alone there is nothing to read into, so the read is skipped.
    const uint32_t got = text.empty() ? 0 : name->Read(0, (units - 1) * 2, text.data());
    // An odd last byte is half a character and is dropped.
    const uint32_t whole = got / 2;
    std::copy(text.begin(), text.begin() + whole, buffer);
    buffer[whole] = 0;
}

// A null identifier, or one of another type, counts as an empty name, so two of them compare
// equal.
int NTFSDriver::CompareIdentifiers(const file_identifier* a, const file_identifier* b) {
    const auto* left = dynamic_cast<const the_identifier*>(a);
    const auto* right = dynamic_cast<const the_identifier*>(b);
    const UString l = left != nullptr ? UString(left->name()) : UString();
    const UString r = right != nullptr ? UString(right->name()) : UString();
    // A file-name value holds at most 255 units in its length byte.
    const UString lc = l.substr(0, 255);
    const UString rc = r.substr(0, 255);
    return Sign(CompareNames(*upcase_, lc, rc, false));
}

void NTFSDriver::NormalizePath(UString& path) {
    // Each 16-bit unit is mapped on its own through the volume's table, so the path keeps its
    // length.
    for (char16_t& unit : path) {
        unit = upcase_->ToUpper(unit);
    }
}

// "SYPR" is answered here and stops; every other request, "DMNT" included, goes on to the base
// class.
void NTFSDriver::Control(void* request) {
    const uint32_t tag = request_tag(request);
    if (tag == control_tag("SYPR")) {
        auto* sypr = static_cast<sypr_request*>(request);
        // A nonzero set stores the switch; zero reports the current one in value.
        if (sypr->set != 0) {
            protect_ = sypr->value != 0;
        } else {
            sypr->value = protect_ ? 1 : 0;
        }
        return;
    }
    if (tag == control_tag("DMNT") && mft_) {
        // The exit path never deletes the driver: the spare record goes back as the destructor
        // would give it, so that the volume on the device is whole.
        mft_->RetireSpare();
    }
    FileSystemDriverWindows::Control(request);
}

FileSystemDriver::DirectoryObject* NTFSDriver::CreateDirectoryObject(uint32_t id) {
    return new NTFSDirectory(*this, id);
}

// Turns a resident attribute into its non-resident form: clusters are allocated, the value is
// written to them, and the new attribute is returned as bytes. The caller still has to store it in
// a file record.
std::vector<uint8_t> NTFSDriver::MakeNonResidentRecord(const uint8_t* header) {
    const uint32_t valueLength = Get<uint32_t>(header, attr::kValueLength);
    const uint32_t nameLength = header[attr::kNameLength];
    // Rounded up in 64 bits so that a length near 2^32 does not wrap. With 4096-byte clusters,
    // 5000 bytes take 2 clusters: the highest VCN is 1, the allocated size 8192, the data size
    // 5000.
    const uint64_t clusters = (uint64_t{valueLength} + bytesPerCluster_ - 1) / bytesPerCluster_;
    uint32_t obtained = 0;
    const std::vector<Extent> extents =
        AllocateClusters(static_cast<uint32_t>(clusters), &obtained);
    RunList runs = RunList::FromExtents(extents, 0);
    // The allocator may deliver fewer clusters than asked for. Those go back before the error is
    // raised, and outside the try block, so they are freed once.
    if (obtained < clusters) {
        runs.FreeClusters(*this);
        Raise(kTag | 17, file_error::disk_full);
    }
    try {
        // The name follows the fixed header and the run pairs start at the next multiple of 4. The
        // whole length is a multiple of 8: pairs at 72 with 5 encoded bytes end at 77, which makes
        // 80.
        const uint32_t pairs = (attr::kNonResidentHeader + 2 * nameLength + 3) & ~3u;
        const uint32_t length = (pairs + runs.EncodedSize() + 7) & ~7u;
        // Filled with zeros, so the padding and the fields not put below, such as the lowest VCN,
        // are zero.
        std::vector<uint8_t> built(length, 0);
        Put<uint32_t>(built.data(), attr::kType, Get<uint32_t>(header, attr::kType));
        Put<uint32_t>(built.data(), attr::kLength, length);
        built[attr::kNonResident] = 1;
        built[attr::kNameLength] = static_cast<uint8_t>(nameLength);
        Put<uint16_t>(built.data(), attr::kNameOffset, attr::kNonResidentHeader);
        Put<uint16_t>(built.data(), attr::kInstance, Get<uint16_t>(header, attr::kInstance));
        Put<uint64_t>(built.data(), attr::kHighestVcn, clusters - 1);  // 2^64 - 1 when empty
        Put<uint16_t>(built.data(), attr::kPairsOffset, static_cast<uint16_t>(pairs));
        Put<uint64_t>(built.data(), attr::kAllocatedSize, clusters * bytesPerCluster_);
        Put<uint64_t>(built.data(), attr::kDataSize, valueLength);
        Put<uint64_t>(built.data(), attr::kInitializedSize, valueLength);
        std::memcpy(built.data() + attr::kNonResidentHeader,
                    header + Get<uint16_t>(header, attr::kNameOffset), 2 * nameLength);
        (void)runs.Encode(built.data() + pairs);
        if (valueLength > 0) {
            // The false marks the clusters as holding nothing worth keeping: the rest of the last
            // one is zeroed instead of read from the device.
            const WriteRequest request{0, runs.begin(), runs.end(), false};
            (void)WriteRuns(request, header + Get<uint16_t>(header, attr::kValueOffset),
                            valueLength);
        }
        return built;
    } catch (...) {
        // No record refers to these clusters yet, so after an exception nothing else would give
        // them back.
        runs.FreeClusters(*this);
        throw;
    }
}

void NTFSDriver::ResetLogFile() {
    // The work is done once per mount. The second flag makes a write that arrives while the
    // restart pages are being rewritten return at once instead of starting over.
    if (logReset_ || resettingLog_) {
        return;
    }
    resettingLog_ = true;
    try {
        LogFile log(*this);
        struct Found {
            uint64_t position;
            std::vector<uint8_t> page;
            uint32_t size;
        };
        std::vector<Found> found;
        bool rejected = false;
        uint64_t search = 0;
        // At most two restart pages are collected, and nothing is written in this loop, so a
        // rejected page can still stop the whole operation.
        for (int i = 0; i < 2; ++i) {
            Found f{search, {}, 0};
            if (!FindNextRestartPage(log, f.position, f.page, f.size, &rejected)) {
                break;
            }
            const uint64_t at = f.position;
            search = f.size;
            found.push_back(std::move(f));
            // A second page is looked for only when the first lies at position 0; the search then
            // resumes at its size, for example at 4096.
            if (at != 0) {
                break;
            }
        }
        if (rejected) {
            // A restart page we cannot read may hold pending work another system would replay
            // over ours: nothing is written.
            Raise(kTag | 19, file_error::read_only);
        }
        for (Found& f : found) {
            uint8_t* page = f.page.data();
            // A page whose own size field disagrees with the size found, or that lacks the restart
            // magic, is left as it is.
            if (f.size != Get<uint32_t>(page, restart::kSystemPageSize) ||
                Get<uint32_t>(page, restart::kMagic) != restart::kRstr) {
                continue;
            }
            const bool changed = ForgetNtfsClientLsns(page);
            if (changed) {
                (void)WriteRestartPage(log, page, f.size, f.position);
            }
        }
    } catch (...) {
        // logReset_ stays false here, so the next write tries again and does not get past a log
        // that could not be reset.
        resettingLog_ = false;
        throw;
    }
    resettingLog_ = false;
    logReset_ = true;
}

// Writes count bytes from request.position across the runs and returns how many were written,
// which is fewer if the runs end early. Null data writes zeros. The runs are walked forward once,
// so they must be in rising VCN order.
uint32_t NTFSDriver::WriteRuns(const WriteRequest& request, const uint8_t* data, uint32_t count) {
    uint32_t remaining = count;
    uint64_t position = request.position;
    for (auto run = request.first; run != request.end && remaining > 0; ++run) {
        uint64_t vcn = position / bytesPerCluster_;
        // Runs that do not hold the current position are passed over.
        if (vcn < run->vcn || vcn >= run->end()) {
            continue;
        }
        if (run->sparse()) {
            // A plain stream's run without clusters has nowhere to put the bytes.
            Raise(kTag | 20, file_error::corrupted);
        }
        while (remaining > 0 && vcn < run->end()) {
            // With 4096-byte clusters, 4000 bytes at position 5000 start in VCN 1 at offset 904
            // with a piece of 3192, then put the last 808 at the start of VCN 2.
            const uint32_t in = static_cast<uint32_t>(position % bytesPerCluster_);
            const uint32_t len = std::min(bytesPerCluster_ - in, remaining);
            // The old content can be skipped if the piece covers the whole cluster, or starts it
            // and the caller says nothing behind it matters. A piece starting inside a cluster
            // needs the read to keep the bytes before it.
            const bool noRead = in == 0 && (len == bytesPerCluster_ || !request.within);
            // A run from VCN 10 at cluster 500 has VCN 12 at cluster 502.
            const uint64_t lcn = static_cast<uint64_t>(run->lcn) + (vcn - run->vcn);
            BlockRef cluster = GetBlock(lcn * sectorsPerCluster_, sectorsPerCluster_, noRead);
            // This check and the log reset both come before any byte changes: if either raises,
            // the cluster is neither altered nor marked dirty.
            CheckWritable(cluster);
            ResetLogFile();
            uint8_t* bytes = cluster.Data();
            // Without a read the buffer's content is not the cluster's, so everything outside the
            // new piece is zeroed.
            if (noRead) {
                std::memset(bytes, 0, in);
                std::memset(bytes + in + len, 0, bytesPerCluster_ - in - len);
            }
            if (data != nullptr) {
                std::memcpy(bytes + in, data + (count - remaining), len);
            } else {
                std::memset(bytes + in, 0, len);
            }
            cluster.SetDirty();
            position += len;
            remaining -= len;
            ++vcn;
        }
    }
    return count - remaining;
}

BaseFileRecordImpl& NTFSDriver::GetFileRecord(uint64_t number) {
    // The cache is missing while the MFT object is being built and again during teardown; a call
    // at those times gets an error instead of a null access.
    if (!records_) {
        Raise(kTag | 21, file_error::corrupted);
    }
    return records_->Get(number);
}

// The result may cover fewer clusters than count; callers compare obtained and return the part
// they cannot use.
std::vector<Extent> NTFSDriver::AllocateClusters(uint32_t count, uint32_t* obtained) {
    if (!clusters_) {
        Raise(kTag | 22, file_error::corrupted);
    }
    return clusters_->Allocate(count, obtained, false);
}

void NTFSDriver::FreeClusters(uint64_t first, uint32_t count) {
    if (!clusters_) {
        Raise(kTag | 23, file_error::corrupted);
    }
    clusters_->Free(first, count);
}

FileSystemDriver::FileObject* NTFSDriver::FindOpenFile(uint64_t number) const {
    // Only the low 32 bits form the key, so a file reference with a sequence number in its top 16
    // bits finds the same entry as the bare record number.
    const auto it = openFiles_.find(number & 0xFFFFFFFFu);
    return it == openFiles_.end() ? nullptr : it->second;
}

void NTFSDriver::RegisterOpenFile(uint64_t number, FileObject* file) {
    // An entry already there for this number is kept, and the new object is not entered.
    openFiles_.emplace(number & 0xFFFFFFFFu, file);
}

void NTFSDriver::UnregisterOpenFile(uint64_t number, FileObject* file) noexcept {
    const auto it = openFiles_.find(number & 0xFFFFFFFFu);
    // The entry may belong to another object for the same number, so it is erased only if it is
    // this one.
    if (it != openFiles_.end() && it->second == file) {
        openFiles_.erase(it);
    }
}

}  // namespace ntfs
