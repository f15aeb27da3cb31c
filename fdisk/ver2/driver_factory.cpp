/*
 * Makes drivers through a set of maker functions copied at construction, so makers installed later
 * affect only factories built after that. Scheme drivers live in a map by id and the raw driver in
 * its own pointer; lookups by id cover both. CreateDrivers adds to the map and hands out plain
 * pointers, which stay valid until Cleanup or Reset deletes their drivers.
 */
#include "fdisk/ver2/driver_factory.h"

#include "fdisk/ver2/keys.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagNoDriver = 0x6B3E90D1C7A40001ull;
constexpr uint64_t kTagNoRawMaker = 0x6B3E90D1C7A40002ull;
}  // namespace

PSDriverFactory::PSDriverFactory(uint32_t stageId, uint32_t computerId)
    : stageId_(stageId), computerId_(computerId), makers_(GetDriverMakers()) {
    Reset();
}

PSDriverFactory::~PSDriverFactory() = default;

void PSDriverFactory::Reset() {
    // The scheme drivers are gone even if the missing raw maker then makes this throw; the
    // previous raw driver, if any, stays in place.
    drivers_.clear();
    if (!makers_.raw)
        throw Error(kTagNoRawMaker, Codes::kNotImplemented);
    rawDriver_ = makers_.raw();
}

PSDriver& PSDriverFactory::GetDriver(uint32_t driverId) {
    if (rawDriver_ && rawDriver_->GetId() == driverId)
        return *rawDriver_;
    auto it = drivers_.find(driverId);
    if (it == drivers_.end())
        throw Error(kTagNoDriver, Codes::kNoDriver);
    return *it->second;
}

bool PSDriverFactory::HasDriver(uint32_t driverId) const {
    return (rawDriver_ && rawDriver_->GetId() == driverId) || drivers_.count(driverId) != 0;
}

void PSDriverFactory::AddDriver(std::unique_ptr<PSDriver> driver, std::vector<PSDriver*>& created) {
    (void)driver->GetVars().Set(Keys::StageID, static_cast<unsigned long>(stageId_));
    (void)driver->GetVars().Set(Keys::ComputerID, static_cast<unsigned long>(computerId_));
    PSDriver* raw = driver.get();
    // The plain pointer is taken beforehand because the move empties driver. An id already in the
    // map would have its old driver destroyed by this assignment.
    drivers_[raw->GetId()] = std::move(driver);
    created.push_back(raw);
}

std::vector<PSDriver*> PSDriverFactory::CreateDrivers() {
    std::vector<PSDriver*> created;
    if (makers_.mbr)
        AddDriver(makers_.mbr(), created);
    if (makers_.gpt)
        AddDriver(makers_.gpt(), created);
    if (makers_.apple)
        AddDriver(makers_.apple(), created);
    if (makers_.md)
        AddDriver(makers_.md(), created);
    if (makers_.ldm)
        AddDriver(makers_.ldm(), created);
    return created;
}

void PSDriverFactory::Cleanup() {
    for (auto it = drivers_.begin(); it != drivers_.end();) {
        const PSDriver::Location* state = it->second->GetLocation();
        // A driver without a stored location is kept; only one whose location exists and lists no
        // portions goes.
        if (state != nullptr && state->GetPortions().empty()) {
            // erase returns the next iterator, as the erased one is no longer valid.
            it = drivers_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Fdisk
