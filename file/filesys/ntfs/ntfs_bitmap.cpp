// Bitmaps: next-fit allocation in windows of 2048 bytes, freeing, and the count of free bits;
// and the run list's return of its clusters to the volume.
#include "file/filesys/ntfs/ntfs_bitmap.h"

#include <algorithm>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_errors.h"

namespace ntfs {

namespace {
constexpr uint64_t kTag = 0x4E54460700000000ull;
}  // namespace

Bitmap::Bitmap(Attribute* attribute) {
    if (attribute == nullptr) {
        Raise(kTag | 1, file_error::corrupted);
    }
    attribute_.Set(attribute, false, &attribute->record());
    type_ = attribute->GetType();
    name_ = attribute->GetName();
}

Bitmap::Bitmap(BaseFileRecord& record, uint32_t type, UString name)
    : type_(type), name_(std::move(name)) {
    record_.Set(static_cast<BaseFileRecordImpl&>(record).driver(), &record, false);
}

Bitmap::Bitmap(NTFSDriver& driver, uint64_t number, uint32_t type, UString name)
    : driver_(&driver), type_(type), name_(std::move(name)) {
    record_ = driver.OpenFileRecord(number);
}

Bitmap::~Bitmap() {
    attribute_.Reset();
    record_.Reset();
}

Attribute& Bitmap::GetAttribute() {
    if (!attribute_) {
        BaseFileRecord* record = record_.get();
        Attribute* found = record != nullptr ? record->FindAttribute(type_, 0, name_) : nullptr;
        if (found == nullptr) {
            Raise(kTag | 2, file_error::corrupted);
        }
        attribute_.Set(found, true, record);
    }
    return *attribute_.get();
}

void Bitmap::SetPosition(uint64_t bit) noexcept {
    const uint64_t byte = bit / 8;
    windowStart_ = byte / kWindow * kWindow;
    byteInWindow_ = static_cast<uint32_t>(byte - windowStart_);
    bitInByte_ = static_cast<uint8_t>(bit % 8);
}

void Bitmap::FreeExtents(const std::vector<Extent>& extents) {
    for (const Extent& extent : extents) {
        Free(extent.first, extent.count);
    }
}

std::vector<Extent> Bitmap::Allocate(uint32_t count, uint32_t* obtained, bool grow) {
    Attribute& attribute = GetAttribute();
    uint64_t size = attribute.GetDataSize();
    if (position() >= size * 8) {
        SetPosition(0);
    }
    uint32_t remaining = count;
    std::vector<Extent> extents;
    Search(remaining, size * 8, extents);
    while (remaining > 0 && grow) {
        const uint8_t zeros[8] = {};
        const uint32_t grown = attribute.Write(windowStart_, sizeof zeros, zeros);
        if (grown == 0) {
            break;
        }
        size += grown;
        Search(remaining, size * 8, extents);
    }
    if (obtained != nullptr) {
        *obtained = count - remaining;
    }
    return extents;
}

void Bitmap::Search(uint32_t& remaining, uint64_t totalBits, std::vector<Extent>& extents) {
    Attribute& attribute = GetAttribute();
    std::vector<uint8_t> window;
    while (remaining > 0 && position() < totalBits) {
        const uint64_t totalBytes = (totalBits + 7) / 8;
        const uint32_t want =
            static_cast<uint32_t>(std::min<uint64_t>(kWindow, totalBytes - windowStart_));
        window.assign(want, 0);
        const uint32_t n = attribute.Read(windowStart_, want, window.data());
        uint32_t taken = 0;
        while (remaining > 0 && position() < totalBits && byteInWindow_ < n) {
            if (window[byteInWindow_] == 0xFF) {
                ++byteInWindow_;
                bitInByte_ = 0;
                continue;
            }
            while (bitInByte_ < 8 && remaining > 0 && position() < totalBits) {
                const uint64_t bit = position();
                const uint8_t mask = static_cast<uint8_t>(1u << bitInByte_);
                if ((window[byteInWindow_] & mask) == 0 && !IsReserved(bit)) {
                    window[byteInWindow_] |= mask;
                    if (!extents.empty() && extents.back().first + extents.back().count == bit) {
                        ++extents.back().count;
                    } else {
                        extents.push_back(Extent{bit, 1});
                    }
                    --remaining;
                    ++taken;
                }
                ++bitInByte_;
            }
            if (bitInByte_ == 8) {
                ++byteInWindow_;
                bitInByte_ = 0;
            }
        }
        if (taken > 0) {
            // Inside the bitmap's data: every byte arrives, failures throw.
            (void)attribute.Write(windowStart_, n, window.data());
            if (freeCount_ != 0) {
                freeCount_ -= std::min<uint64_t>(freeCount_, taken);
            }
        }
        if (remaining == 0) {
            if (byteInWindow_ == n) {
                windowStart_ += n;
                byteInWindow_ = 0;
            }
            return;
        }
        if (n == 0) {
            return;  // nothing could be read: no further bits to look at
        }
        windowStart_ += n;
        byteInWindow_ = 0;
        bitInByte_ = 0;
    }
}

void Bitmap::Free(uint64_t first, uint32_t count) {
    if (count == 0) {
        return;
    }
    Attribute& attribute = GetAttribute();
    if (first < position()) {
        SetPosition(first);
    }
    const uint32_t bytes = static_cast<uint32_t>((uint64_t{first % 8} + count + 7) / 8);
    std::vector<uint8_t> buffer(bytes, 0);
    const uint32_t m = attribute.Read(first / 8, bytes, buffer.data());
    uint32_t left = count;
    uint32_t cleared = 0;
    uint32_t bit = static_cast<uint32_t>(first % 8);
    for (uint32_t i = 0; i < m && left > 0; ++i) {
        if (bit == 0 && left > 7) {
            buffer[i] = 0;
            left -= 8;
            cleared += 8;
            continue;
        }
        for (; bit < 8 && left > 0; ++bit, --left, ++cleared) {
            buffer[i] = static_cast<uint8_t>(buffer[i] & ~(1u << bit));
        }
        bit = 0;
    }
    if (m > 0) {
        // Inside the bitmap's data: every byte arrives, failures throw.
        (void)attribute.Write(first / 8, m, buffer.data());
    }
    if (freeCount_ != 0) {
        freeCount_ += cleared;
    }
}

uint64_t Bitmap::GetFreeCount() {
    if (freeCount_ == 0) {
        CountFree();
    }
    return freeCount_;
}

void Bitmap::CountFree() {
    Attribute& attribute = GetAttribute();
    const uint64_t totalBits = attribute.GetDataSize() * 8;
    if (position() >= totalBits) {
        SetPosition(0);
    }
    const bool movePosition = position() == 0;
    bool moved = false;
    uint64_t count = 0;
    uint64_t bit = position();
    uint64_t runStart = bit;
    std::vector<uint8_t> window;
    const uint64_t totalBytes = totalBits / 8;
    while (bit < totalBits) {
        const uint64_t start = bit / 8 / kWindow * kWindow;
        const uint32_t want =
            static_cast<uint32_t>(std::min<uint64_t>(kWindow, totalBytes - start));
        window.assign(want, 0);
        const uint32_t n = attribute.Read(start, want, window.data());
        if (n == 0) {
            break;
        }
        const uint64_t end = std::min(totalBits, (start + n) * 8);
        while (bit < end) {
            const uint8_t byte = window[bit / 8 - start];
            if (bit % 8 == 0 && byte == 0xFF) {
                if (bit > runStart) {
                    OnFreeRange(runStart, bit - runStart);
                    count += bit - runStart;
                }
                bit += 8;
                runStart = bit;
                continue;
            }
            if ((byte >> (bit % 8)) & 1u) {
                if (bit > runStart) {
                    OnFreeRange(runStart, bit - runStart);
                    count += bit - runStart;
                }
                runStart = bit + 1;
            } else if (movePosition && !moved) {
                SetPosition(bit);
                moved = true;
            }
            ++bit;
        }
        if (n < want) {
            break;
        }
    }
    if (bit > runStart) {
        OnFreeRange(runStart, bit - runStart);
        count += bit - runStart;
    }
    freeCount_ = count;
}

uint64_t IndexBufferAllocator::AllocateBlock() {
    uint32_t obtained = 0;
    const std::vector<Extent> extents = Allocate(1, &obtained, true);
    if (obtained == 0 || extents.empty()) {
        Raise(kTag | 3, file_error::disk_full);
    }
    return extents.front().first * blockUnit_;
}

void RunList::FreeClusters(NTFSDriver& driver) noexcept {
    for (const Run& run : runs_) {
        if (run.sparse() || run.length == 0) {
            continue;
        }
        try {
            driver.FreeClusters(static_cast<uint64_t>(run.lcn), run.length);
        } catch (const Common::Error&) {
            // One run that cannot be given back must not keep the others.
        }
    }
    runs_.clear();
    sizeValid_ = false;
}

}  // namespace ntfs
