// The MFT record store: reading and writing raw records, $MFTMirr, record allocation with the
// spare record, and the retirement of freed records.
#include "file/filesys/ntfs/ntfs_mft.h"

#include <algorithm>
#include <cstring>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/write_back_trace.h"

namespace ntfs {

namespace {
// The Raise calls here add a small number of their own to this value, so an error tells which step
// raised it.
constexpr uint64_t kTag = 0x4E54460500000000ull;
constexpr uint32_t kSmallestArrayOffset = 42;
constexpr uint64_t kFirstDiscardable = 16;
}  // namespace

Mft::Mft(NTFSDriver& driver) : driver_(driver) {
    // Record 0 comes first: the other records are read through the $DATA that its base record
    // finds, and the allocator works on that base record.
    uint8_t* first = GetRecordBuffer(0);
    try {
        base_.emplace(driver_, first);
        allocator_ = std::make_unique<FileRecordAllocator>(*base_);
    } catch (...) {
        allocator_.reset();
        if (data_ != nullptr) {
            base_->ReleaseAttribute(data_);
            data_ = nullptr;
        }
        base_.reset();
        // Needed when building the base record threw and the use taken above is still counted; if
        // the buffer was given back already, the lookup finds nothing and the call has no effect.
        ReleaseRecordBuffer(MftReference{});
        throw;
    }
}

Mft::~Mft() {
    Close();
}

void Mft::Close() noexcept {
    // The order matters: retiring the spare writes through $DATA and the allocator, the attribute
    // is released through the base record, and that record gives its buffers back before the map
    // is emptied. A second call finds each step already done.
    RetireSpare();
    allocator_.reset();
    if (data_ != nullptr) {
        base_->ReleaseAttribute(data_);
        data_ = nullptr;
    }
    base_.reset();
    buffers_.clear();
}

void Mft::RetireSpare() noexcept {
    if (spareBuffer_ == nullptr) {
        return;
    }
    const MftReference spare = spare_;
    spareBuffer_ = nullptr;
    spare_ = MftReference{};
    try {
        // The spare is still held once, so this only marks it; the release at the end does the
        // discarding.
        FreeRecord(spare);
    } catch (const Common::Error& failure) {
        TraceWriteBackFailure(driver_.first_sector(), failure,
                              u"The spare MFT record could not be given back");
    }
    ReleaseRecordBuffer(spare);
}

Attribute& Mft::MftData(uint64_t tag) {
    // The MFT's $DATA stays held from its first use to the MFT's end.
    if (data_ == nullptr) {
        data_ = base_->FindAttribute(kData, 0, {});
        if (data_ == nullptr) {
            Raise(tag, file_error::corrupted);
        }
    }
    return *data_;
}

void Mft::ReadFirstRecord(uint8_t* buffer) {
    const uint32_t spc = driver_.sectors_per_cluster();
    const uint32_t spr = driver_.sectors_per_record();
    const uint32_t take = std::min(driver_.bytes_per_cluster(), driver_.bytes_per_record());
    // One loop serves both layouts. With 512-byte sectors and 1024-byte records, a 4096-byte
    // cluster takes one pass that copies 1024 bytes; 512-byte clusters take two passes of 512
    // bytes, the second to buffer offset 512, from clusters that follow one another on disk.
    for (uint32_t d = 0; d < std::max(spr, spc); d += spc) {
        FileSystemDriver::BlockRef block = driver_.GetBlock(driver_.mft_cluster() * spc + d, spc);
        std::memcpy(buffer + uint64_t{d} * driver_.sector_size(), block.Data(), take);
    }
}

void Mft::WriteFirstRecord(const uint8_t* buffer) {
    const uint32_t spc = driver_.sectors_per_cluster();
    const uint32_t spr = driver_.sectors_per_record();
    const uint32_t take = std::min(driver_.bytes_per_cluster(), driver_.bytes_per_record());
    for (uint32_t d = 0; d < std::max(spr, spc); d += spc) {
        FileSystemDriver::BlockRef block =
            driver_.GetBlock(driver_.mft_cluster() * spc + d, spc, spr >= spc);
        // Both calls come before the copy, so a throw from either leaves this block's bytes as
        // they were.
        driver_.CheckWritable(block);
        driver_.ResetLogFile();
        std::memcpy(block.Data(), buffer + uint64_t{d} * driver_.sector_size(), take);
        block.SetDirty();
    }
}

void Mft::ReadRecordFromMft(uint64_t number, uint8_t* buffer) {
    const uint32_t size = driver_.bytes_per_record();
    Attribute& data = MftData(kTag | 1);
    if (data.Read(number * size, size, buffer) != size) {
        Raise(kTag | 2, file_error::read);
    }
}

void Mft::WriteRecordToMft(uint64_t number, const uint8_t* buffer) {
    const uint32_t size = driver_.bytes_per_record();
    Attribute& data = MftData(kTag | 3);
    if (data.Write(number * size, size, buffer) != size) {
        Raise(kTag | 4, file_error::write);
    }
}

void Mft::WriteMirrorRecord(uint64_t number, const uint8_t* buffer) {
    const uint32_t size = driver_.bytes_per_record();
    FileRecordHandle mirror = driver_.OpenFileRecord(kMftMirrRecord);
    AttributeHandle data(mirror->FindAttribute(kData, 0, {}), true, mirror.get());
    if (data) {
        // The mirror's data holds these records whole: nothing falls short, failures throw.
        (void)data->Write(number * size, size, buffer);
    }
}

void Mft::WriteRecord(uint64_t number, uint8_t* buffer) {
    const uint32_t size = driver_.bytes_per_record();
    // The buffer is protected in place, so the normal path and the failure path both undo it:
    // holders of the buffer must see the record's real bytes again.
    ProtectUpdateSequence(buffer);
    try {
        if (number == 0) {
            WriteFirstRecord(buffer);
        } else {
            WriteRecordToMft(number, buffer);
        }
    } catch (...) {
        UnprotectUpdateSequence(buffer, size, kSmallestArrayOffset);
        throw;
    }
    std::vector<uint8_t> copy;
    if (number < 4) {
        // Taken while the buffer is still protected, so that the mirror gets the same bytes as the
        // MFT.
        copy.assign(buffer, buffer + size);
    }
    UnprotectUpdateSequence(buffer, size, kSmallestArrayOffset);
    if (number < 4) {
        // The mirror write opens a file record, which may sit in this very buffer, so it runs
        // after the protection is undone.
        WriteMirrorRecord(number, copy.data());
    }
}

uint8_t* Mft::GetRecordBuffer(uint64_t number) {
    const auto it = buffers_.find(number);
    if (it != buffers_.end()) {
        ++it->second.uses;
        return it->second.bytes.data();
    }
    // A record whose reading needs itself (an attribute list leading back to it) is broken.
    if (!reading_.insert(number).second) {
        Raise(kTag | 5, file_error::corrupted);
    }
    const uint32_t size = driver_.bytes_per_record();
    Buffer entry;
    try {
        entry.bytes.assign(size, 0);
        if (number == 0) {
            ReadFirstRecord(entry.bytes.data());
        } else {
            ReadRecordFromMft(number, entry.bytes.data());
        }
        UnprotectUpdateSequence(entry.bytes.data(), size, kSmallestArrayOffset);
        CheckRawRecord(entry.bytes.data(), size, number == 0);
    } catch (...) {
        reading_.erase(number);
        throw;
    }
    reading_.erase(number);
    entry.uses = 1;
    // The entry is stored only once it is read and checked, so a failure leaves none behind. Map
    // nodes stay put, so the pointer holds until the last release erases the entry.
    auto& placed = buffers_[number];
    placed = std::move(entry);
    return placed.bytes.data();
}

void Mft::ReleaseRecordBuffer(const MftReference& reference) noexcept {
    const auto it = buffers_.find(reference.number());
    if (it == buffers_.end() || --it->second.uses != 0) {
        return;
    }
    if (it->second.freeOnRelease) {
        try {
            DiscardRecord(it->first, it->second.bytes.data());
        } catch (const Common::Error& failure) {
            TraceWriteBackFailure(driver_.first_sector(), failure,
                                  u"A freed MFT record could not be retired");
        }
    }
    buffers_.erase(it);
}

void Mft::FlushRecord(uint64_t number) {
    const auto it = buffers_.find(number);
    // A record marked as freed is written by its discard at the last release, so a flush before
    // that is skipped.
    if (it == buffers_.end() || it->second.freeOnRelease) {
        return;
    }
    WriteRecord(number, it->second.bytes.data());
}

void Mft::FreeRecord(const MftReference& reference) {
    const auto it = buffers_.find(reference.number());
    if (it != buffers_.end()) {
        it->second.freeOnRelease = true;
        return;
    }
    const uint32_t size = driver_.bytes_per_record();
    std::vector<uint8_t> buffer(size);
    ReadRecordFromMft(reference.number(), buffer.data());
    UnprotectUpdateSequence(buffer.data(), size, kSmallestArrayOffset);
    DiscardRecord(reference.number(), buffer.data());
}

void Mft::DiscardRecord(uint64_t number, uint8_t* buffer) {
    if (number < kFirstDiscardable) {
        return;
    }
    uint16_t flags = Get<uint16_t>(buffer, record::kFlags);
    // A record already out of use is left alone, so freeing it twice neither moves its sequence
    // number nor clears its bitmap bit again.
    if ((flags & record::kInUse) == 0) {
        return;
    }
    Put<uint16_t>(buffer, record::kSequence,
                  static_cast<uint16_t>(Get<uint16_t>(buffer, record::kSequence) + 1));
    flags &= static_cast<uint16_t>(~record::kInUse);
    Put<uint16_t>(buffer, record::kFlags, flags);
    // The record goes out before its bitmap bit is cleared: if the write throws, the number stays
    // taken and is not handed out while its record may still say in use.
    WriteRecord(number, buffer);
    allocator_->FreeRecordNumber(number);
}

uint8_t* Mft::AllocateRecord(MftReference& reference) {
    const uint64_t number = allocator_->AllocateRecordNumber();
    const uint32_t size = driver_.bytes_per_record();
    try {
        Attribute& data = MftData(kTag | 6);
        const uint64_t dataSize = data.GetDataSize();
        // With 1024-byte records and 65536 bytes of data, number 64 is the first one outside, and
        // grow is 65 * 1024 - 65536 = 1024.
        if (number * size >= dataSize) {
            const uint64_t grow = (number + 1) * size - dataSize;
            if (grow > 0xFFFFFFFFull ||
                data.Write(dataSize, static_cast<uint32_t>(grow), nullptr) != grow) {
                Raise(kTag | 7, file_error::disk_full);
            }
        }
        // Neither null return below gives the number back: its bit stays set, so the next
        // allocation passes over it.
        if (const auto held = buffers_.find(number);
            held != buffers_.end() && held->second.uses > 0) {
            return nullptr;  // a record held open is in use whatever the bitmap says
        }
        Buffer entry;
        entry.bytes.assign(size, 0);
        ReadRecordFromMft(number, entry.bytes.data());
        if ((Get<uint16_t>(entry.bytes.data(), record::kFlags) & record::kInUse) != 0) {
            return nullptr;  // the bitmap said free; the record says otherwise: leave it be
        }
        // Works on the old bytes read above, because the sequence number carries on from them; a 0
        // becomes 1.
        InitRecordHeader(entry.bytes.data(), size);
        WriteRecord(number, entry.bytes.data());
        reference = MftReference{static_cast<uint32_t>(number), 0,
                                 Get<uint16_t>(entry.bytes.data(), record::kSequence)};
        entry.uses = 1;
        auto& placed = buffers_[number];
        placed = std::move(entry);
        return placed.bytes.data();
    } catch (...) {
        // A failure to give the number back is only traced, so that the caller gets the error that
        // stopped the allocation.
        try {
            allocator_->FreeRecordNumber(number);
        } catch (const Common::Error& failure) {
            TraceWriteBackFailure(driver_.first_sector(), failure,
                                  u"An MFT record number could not be given back");
        }
        throw;
    }
}

uint8_t* Mft::NewRecord(MftReference& reference, BaseFileRecord* requester) {
    if (spareBuffer_ == nullptr) {
        // Allocating the spare may grow the MFT, which can ask for a record of its own. No spare
        // exists yet at that point, so the nested request fails here instead of recursing.
        if (allocatingSpare_) {
            Raise(kTag | 8, file_error::disk_full);
        }
        allocatingSpare_ = true;
        try {
            // A null answer leaves no spare but is no error in itself: an ordinary request still
            // goes on to its own allocation.
            spareBuffer_ = AllocateRecord(spare_);
        } catch (...) {
            allocatingSpare_ = false;
            throw;
        }
        allocatingSpare_ = false;
    }
    if (requester != nullptr) {
        if (spareBuffer_ == nullptr) {
            // The number taken held a record in use: there is no spare to give.
            Raise(kTag | 9, file_error::disk_full);
        }
        reference = spare_;
        uint8_t* buffer = spareBuffer_;
        // The spare now belongs to the requester; clearing the fields keeps RetireSpare from
        // freeing it and makes the next request allocate another.
        spare_ = MftReference{};
        spareBuffer_ = nullptr;
        return buffer;
    }
    return AllocateRecord(reference);
}

void Mft::FileRecordAllocator::Free(uint64_t first, uint32_t count) {
    if (first < kFirstDiscardable) {
        // Cuts off the part below record 16: Free(14, 5) skips 2 and frees 16 to 18, while Free(3,
        // 1) skips its one record and passes on a count of 0.
        const uint64_t skipped = std::min<uint64_t>(kFirstDiscardable - first, count);
        first += skipped;
        count -= static_cast<uint32_t>(skipped);
    }
    Bitmap::Free(first, count);
}

uint64_t Mft::FileRecordAllocator::AllocateRecordNumber() {
    uint32_t obtained = 0;
    const std::vector<Extent> extents = Allocate(1, &obtained, true);
    if (obtained == 0 || extents.empty()) {
        Raise(kTag | 10, file_error::disk_full);
    }
    return extents.front().first;
}

}  // namespace ntfs
