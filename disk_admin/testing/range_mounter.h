// Test support: a volume mounter whose handlers bind to the range they are given and pass their
// transfers there, recording their binding; it is the current mounter while it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "disk_admin/computer/volume_mounter_hook.h"
#include "disk_admin/volume/vol_handler.h"

namespace DaTesting {

class RangeHandler : public vol_handler {
public:
    explicit RangeHandler(std::vector<RangeHandler*>* made);
    [[nodiscard]] bool attach(smart_op_disk* disk, uint64_t first, uint64_t size,
                              uint8_t letter) override;
    [[nodiscard]] uint32_t detach() override;
    [[nodiscard]] Fdisk::Error device_io(int32_t operation, uint64_t sector, void* buffer,
                                         uint64_t count) override;
    void set_volume_id(const uint8_t* id) override;
    [[nodiscard]] std::unique_ptr<uint8_t[]> get_volume_id() const override;
    [[nodiscard]] uint8_t letter() const override { return letter_; }
    void set_letter(uint8_t letter) override { letter_ = letter; }

    smart_op_disk* bound() const { return disk_; }
    uint64_t bound_first() const { return first_; }
    uint64_t bound_size() const { return size_; }
    int detached = 0;

private:
    smart_op_disk* disk_ = nullptr;
    uint64_t first_ = 0;
    uint64_t size_ = 0;
    std::vector<uint8_t> id_;
    uint8_t letter_ = 0;
};

// Its handlers are range handlers; G to L are free.
class RangeMounter : public volume_mounter_hook {
public:
    RangeMounter();
    ~RangeMounter() override;
    RangeMounter(const RangeMounter&) = delete;
    RangeMounter& operator=(const RangeMounter&) = delete;
    void release_letters() override {}
    vol_handler* create_vol_handler() override { return new RangeHandler(&made); }
    uint32_t free_letters() override { return 0x3F0u << 2; }  // bit 0 for A
    std::vector<RangeHandler*> made;

private:
    volume_mounter_hook* previous_ = nullptr;
};

}  // namespace DaTesting
