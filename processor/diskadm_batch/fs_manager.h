// DaProcessor::FsManager: the file systems an operation that creates a partition offers, in the
// order it tries them, with the one it offers first. The user interface derives its own manager
// to restrict what may be offered.
#pragma once

#include <cstdint>

namespace DaProcessor {

class FsManager {
public:
    // The layer's file-system codes in the order they are offered: NTFS, FAT32, FAT16, Ext2,
    // Ext3, ReiserFS, Reiser4, XFS, JFS, Linux Swap, None.
    static constexpr uint32_t kCodes[] = {7, 10, 9, 5, 4, 2, 1, 6, 3, 11, 0};
    static constexpr uint32_t kCodeCount = sizeof(kCodes) / sizeof(kCodes[0]);
    static constexpr uint32_t kDefaultCode = 10;  // FAT32

    FsManager() noexcept;
    FsManager(const FsManager&) = default;
    FsManager& operator=(const FsManager&) = default;
    virtual ~FsManager() = default;

    // Whether the code may be offered: every code here.
    [[nodiscard]] virtual bool IsAvailable(uint32_t code);
    // The code offered first.
    [[nodiscard]] virtual uint32_t GetDefault();
    // The index of the first element equal to code; 0 when the code is not in the list.
    [[nodiscard]] virtual uint32_t IndexOf(uint32_t code);
    [[nodiscard]] virtual uint32_t GetCount();
    // The code at index; 0 (None) for an index beyond the list.
    [[nodiscard]] virtual uint32_t Get(uint32_t index);

private:
    const uint32_t* codes_;
    uint32_t count_;
};

}  // namespace DaProcessor
