// Fdisk::PSDriverFactory: creates and owns the partition-scheme drivers of one computer. The raw
// driver is held apart; every pass of the manager's refresh gets one new driver of each scheme,
// in the order MBR, GPT, Apple, MD, dynamic disk.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "fdisk/ver2/scheme_drivers.h"
#include "platform/hook_slot.h"

namespace Fdisk {

// How the drivers of each scheme are made. The schemes register theirs at start-up; a scheme
// without a maker is not run.
struct PSDriverMakers {
    std::function<std::unique_ptr<PSRawDriver>()> raw;
    std::function<std::unique_ptr<PSMbrDriver>()> mbr;
    std::function<std::unique_ptr<PSGptDriver>()> gpt;
    std::function<std::unique_ptr<PSAppleDriver>()> apple;
    std::function<std::unique_ptr<PSMDDriver>()> md;
    std::function<std::unique_ptr<PSLdmDriver>()> ldm;
};

// The program-wide makers that new factories use, in Platform::SlotOf<PSDriverMakers>()
// (Platform::ScopedHook installs makers for a scope).
inline void SetDriverMakers(PSDriverMakers makers) {
    (void)Platform::SlotOf<PSDriverMakers>().Set(std::move(makers));
}
[[nodiscard]] inline PSDriverMakers GetDriverMakers() {
    return Platform::SlotOf<PSDriverMakers>().Get();
}

class PSDriverFactory {
public:
    PSDriverFactory(uint32_t stageId, uint32_t computerId);
    PSDriverFactory(const PSDriverFactory&) = delete;
    PSDriverFactory& operator=(const PSDriverFactory&) = delete;
    virtual ~PSDriverFactory();

    // Deletes every scheme driver and makes a new raw driver.
    void Reset();
    PSRawDriver& GetRawDriver() { return *rawDriver_; }
    // The raw driver for its own id, else the scheme driver of that id; otherwise 0x101B5A.
    PSDriver& GetDriver(uint32_t driverId);
    bool HasDriver(uint32_t driverId) const;
    // One new driver of each scheme, in the scheme order; owned by the factory.
    std::vector<PSDriver*> CreateDrivers();
    // Deletes the drivers whose stored state describes no portions.
    void Cleanup();

    const std::map<uint32_t, std::unique_ptr<PSDriver>>& GetDrivers() const { return drivers_; }

private:
    void AddDriver(std::unique_ptr<PSDriver> driver, std::vector<PSDriver*>& created);

    std::map<uint32_t, std::unique_ptr<PSDriver>> drivers_;
    std::unique_ptr<PSRawDriver> rawDriver_;
    uint32_t stageId_;
    uint32_t computerId_;
    PSDriverMakers makers_;
};

}  // namespace Fdisk
