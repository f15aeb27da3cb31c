// Test support: the older layer's side of the easy-volume step as a recording stand-in. Its
// disks are test older disks by serial id; its handlers record what they were bound to and pass
// reads to their range; its holders keep id, pieces and handler.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "fdisk/ver2/old_fdisk/older_disk.h"
#include "fdisk/ver2/old_fdisk/older_layer.h"

namespace Fdisk::Testing {

// Binding stores the disk's address and a sector range without touching the disk, so the disk must
// outlive the handler's reads. Releasing just sets a mark: the object stays alive in
// RecordingEasyDisk::handlers, where a test can still look at it.
class RecordingHandler : public Old::OlderVolHandler {
public:
    [[nodiscard]] bool attach_range(Old::OlderDisk& disk, uint64_t first,
                                    uint64_t length) override {
        this->disk = &disk;
        range = {first, length};
        return true;
    }
    void set_volume_id(const uint8_t* bytes) override { std::memcpy(id.data(), bytes, 16); }
    void clear_flags(uint32_t bits) override { flags &= ~bits; }
    void release_reference() override { released = true; }

    // Reads sectors of the bound range.
    [[nodiscard]] Error Read(uint64_t first, void* buffer, uint64_t count) {
        // The sector number is relative to the range: with a range starting at 2048, sector 5 is
        // read from disk sector 2053. attach_range must have run first, and count is not checked
        // against the range's length.
        return disk->IoOp(SimpleDisk::kRead, range->first + first, buffer, count);
    }

    Old::OlderDisk* disk = nullptr;
    std::optional<std::pair<uint64_t, uint64_t>> range;
    std::array<uint8_t, 16> id{};
    uint32_t flags = 2;  // as a new handler has them
    bool released = false;
    // Stays empty unless bind_composite_volume ran, which tells a composite volume from a plain
    // range.
    std::optional<std::vector<uint8_t>> compositeTable;
};

class RecordingEasyDisk : public Old::EasyVolumeDisk {
public:
    struct Holder {
        uint32_t number;
        std::array<uint8_t, 16> id;
        std::vector<Old::EasyVolumePiece> pieces;
        // Not owned; it points into the handlers list, or is null when set_vol_handler was given
        // null.
        RecordingHandler* handler;
    };

    Old::OlderDisk* find_disk(uint32_t serialId) override {
        auto it = disks.find(serialId);
        return it != disks.end() ? it->second : nullptr;
    }
    // Null starts the walk at the lowest serial id. A disk whose serial id is not in the map ends
    // the walk, as the last disk does.
    Old::OlderDisk* next_disk(Old::OlderDisk* disk) override {
        auto it = disks.begin();
        if (disk != nullptr) {
            it = disks.find(disk->serial_id());
            if (it != disks.end())
                ++it;
        }
        return it != disks.end() ? it->second : nullptr;
    }
    Old::OlderVolHandler* new_vol_handler() override {
        if (noHandlers)
            return nullptr;
        // The list holds pointers, so handler addresses handed out earlier stay valid when it
        // grows.
        handlers.push_back(std::make_unique<RecordingHandler>());
        return handlers.back().get();
    }
    void bind_composite_volume(Old::OlderVolHandler& handler, const uint8_t* guid,
                               const Old::CompositeVolumeTable& table) override {
        auto& own = static_cast<RecordingHandler&>(handler);
        own.compositeTable = table.Bytes();
        // The volume id comes from bytes 16 to 31 of the table, not from the guid argument, so the
        // table must have at least 32 bytes.
        own.set_volume_id(table.Bytes().data() + 16);
    }
    // A match needs the same id, the same number of pieces and byte-equal pieces in the same
    // order. Returns 0 for no match, which no holder has as its number while numbering starts at
    // 219.
    uint32_t find_easy_volume(const uint8_t* id, uint32_t count,
                              const Old::EasyVolumePiece* pieces) override {
        for (const Holder& h : holders) {
            if (std::memcmp(h.id.data(), id, 16) == 0 && h.pieces.size() == count &&
                std::memcmp(h.pieces.data(), pieces, count * sizeof *pieces) == 0)
                return h.number;
        }
        return 0;
    }
    void set_vol_handler(uint32_t number, Old::OlderVolHandler* handler) override {
        for (Holder& h : holders) {
            if (h.number == number) {
                // The handler being replaced is marked as released, so a test can see that the
                // swap let go of it.
                if (h.handler != nullptr)
                    h.handler->released = true;
                h.handler = static_cast<RecordingHandler*>(handler);
            }
        }
    }
    uint32_t add_easy_volume(uint32_t count, std::unique_ptr<Old::EasyVolumePiece[]> pieces,
                             Old::OlderVolHandler* handler) override {
        auto* own = static_cast<RecordingHandler*>(handler);
        // The id is copied from the handler now, so set_volume_id must come before this call and
        // the handler must not be null. The pieces are copied too; their array is freed on return.
        holders.push_back({nextNumber, own->id, {pieces.get(), pieces.get() + count}, own});
        // Numbers go up by two: 219, 221, 223.
        nextNumber += 2;
        return holders.back().number;
    }

    std::map<uint32_t, Old::OlderDisk*> disks;
    std::vector<std::unique_ptr<RecordingHandler>> handlers;
    std::vector<Holder> holders;
    uint32_t nextNumber = 219;
    bool noHandlers = false;
};

}  // namespace Fdisk::Testing
