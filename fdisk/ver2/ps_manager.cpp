#include "fdisk/ver2/ps_manager.h"

#include <algorithm>

#include "fdisk/ver2/computer.h"
#include "fdisk/ver2/driver_factory.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/location_disks.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/profile.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagBadMode = 0x7D14E6A2C9B50001ull;
constexpr uint64_t kTagNoRawLayer = 0x7D14E6A2C9B50002ull;
constexpr uint64_t kTagNoHeadLayer = 0x7D14E6A2C9B50003ull;
constexpr uint64_t kTagNoLayer = 0x7D14E6A2C9B50004ull;
constexpr uint64_t kTagLayerTwice = 0x7D14E6A2C9B50005ull;
constexpr uint64_t kTagNoPortion = 0x7D14E6A2C9B50006ull;
constexpr uint64_t kTagDeleteFree = 0x7D14E6A2C9B50007ull;
constexpr uint64_t kTagCreate = 0x7D14E6A2C9B50008ull;
constexpr uint64_t kTagDelete = 0x7D14E6A2C9B50009ull;
constexpr uint64_t kTagChange = 0x7D14E6A2C9B5000Aull;
constexpr uint64_t kTagNoOrder = 0x7D14E6A2C9B5000Bull;
constexpr uint64_t kTagNotSettled = 0x7D14E6A2C9B5000Cull;

constexpr const char* kCreateText = "manager can not create portion";
constexpr const char* kDeleteText = "manager can not delete portion";
constexpr const char* kChangeText = "manager can not change portion";

Error Wrap(uint64_t tag, uint32_t code, const char* text, const Common::Error& cause) {
    Error error(tag, code, text);
    error.SetCause(cause);
    return error;
}
}  // namespace

PSManager::PSManager(uint32_t stageId, uint32_t computerId)
    : stageId_(stageId), computerId_(computerId) {}

PSManager::~PSManager() = default;

Computer& PSManager::GetComputer() const {
    return Fdisk::GetComputer(stageId_, computerId_);
}

void PSManager::Clear() {
    layers_.clear();
    order_.clear();
    rawLayer_.reset();
    headLayer_.reset();
}

void PSManager::Release() {
    Clear();
    diskErrors_.clear();
    diskWarnings_.clear();
    Computer& computer = GetComputer();
    computer.ForgetDriverDisks();
    computer.GetFactory().Reset();
}

PortionMap& PSManager::InsertLayer(uint32_t driverId, const PortionMap& portions) {
    auto [it, inserted] = layers_.emplace(driverId, portions);
    if (!inserted)
        throw Error(kTagLayerTwice, Codes::kLayer);
    return it->second;
}

void PSManager::Refresh(int32_t mode) {
    const Profile::CheckPoint checkPoint(__FILE__, __LINE__, "Refresh");
    switch (mode) {
        case kRefreshFull:
            RefreshFull();
            return;
        case kRefreshNone:
            return;
        case kRefreshPartial:
            RefreshPartial();
            return;
        default:
            throw Error(kTagBadMode, Codes::kBadRefreshMode);
    }
}

void PSManager::RefreshFull() {
    Clear();
    diskErrors_.clear();
    diskWarnings_.clear();
    Computer& computer = GetComputer();
    PSDriverFactory& factory = computer.GetFactory();
    // The disks the old drivers built go with them.
    computer.ForgetDriverDisks();
    factory.Reset();

    PSRawDriver& raw = factory.GetRawDriver();
    {
        const PortionMap none;
        const Error result = raw.ProcessDisks(computer.GetDisks(), none);
        CarryDriverErrors(raw, result);
    }
    InsertLayer(raw.GetId(), raw.GetPortions());
    rawLayer_ = raw.GetId();
    headLayer_ = raw.GetId();
    computer.AddDisks(raw.GetDisks());

    for (int pass = 1;; ++pass) {
        const uint32_t passStart = *headLayer_;
        for (PSDriver* driver : factory.CreateDrivers()) {
            const Error result = driver->Refresh(layers_.at(*rawLayer_), layers_.at(*headLayer_));
            CarryDriverErrors(*driver, result);
            InsertLayer(driver->GetId(), driver->GetPortions());
            headLayer_ = driver->GetId();
            computer.AddDisks(driver->GetDisks());
            order_.push_back(driver->GetId());
        }
        if (Matches(layers_.at(passStart), layers_.at(*headLayer_)))
            break;
        if (pass >= kMaxPasses) {
            // Layers that keep changing mean a driver that never accepts its own result; stop
            // rather than loop for ever.
            factory.Cleanup();
            Cleanup();
            throw Error(kTagNotSettled, Codes::kRefreshDidNotSettle,
                        "partition schemes did not settle");
        }
    }
    factory.Cleanup();
    Cleanup();
}

// After a disk was cleared the drivers already hold their new portions. The driver order of the
// previous refresh is kept aside before the layers are emptied, the raw layer is rebuilt from the
// raw driver's current portions, and every driver of that order that still holds something
// beyond the raw layer contributes its layer again, in the same order. Each driver is given the
// new raw layer; a scheme without that step answers "not implemented" and keeps its portions.
// Any other failure marks the disks as a failed refresh of the driver does, and once the layers
// are rebuilt the first such failure is thrown, so that the clear that asked for the refresh is
// not reported as done.
void PSManager::RefreshPartial() {
    const std::vector<uint32_t> previousOrder = order_;
    Clear();
    if (previousOrder.empty())
        throw Error(kTagNoOrder, Codes::kNoDriver);

    Computer& computer = GetComputer();
    PSDriverFactory& factory = computer.GetFactory();
    PSRawDriver& raw = factory.GetRawDriver();
    PortionMap& rawLayer = InsertLayer(raw.GetId(), raw.GetPortions());
    rawLayer_ = raw.GetId();
    headLayer_ = raw.GetId();
    computer.AddDisks(raw.GetDisks());

    Error firstFailure;
    for (uint32_t id : previousOrder) {
        PSDriver& driver = factory.GetDriver(id);
        const Error result = driver.SetDisks(rawLayer);
        CarryDriverErrors(driver, result);
        if (result && result.GetCode() != Codes::kNotImplemented && firstFailure.IsEmpty())
            firstFailure = result;
        if (Matches(driver.GetPortions(), rawLayer))
            continue;
        InsertLayer(id, driver.GetPortions());
        headLayer_ = id;
        computer.AddDisks(driver.GetDisks());
        order_.push_back(id);
    }
    factory.Cleanup();
    Cleanup();
    if (firstFailure)
        throw firstFailure;
}

void PSManager::CarryDriverErrors(const PSDriver& driver, const Error& result) {
    for (const auto& [diskId, error] : driver.GetDiskErrors())
        diskErrors_.emplace(diskId, error);
    for (const auto& [diskId, warning] : driver.GetDiskWarnings())
        diskWarnings_.emplace(diskId, warning);
    if (result.IsEmpty() || result.GetCode() == Codes::kNotImplemented)
        return;
    if (!driver.GetDiskErrors().empty())
        return;
    // The driver failed without naming the disk: its own free spaces cannot be trusted, so the
    // disks under them carry its error.
    for (const auto& [id, portion] : driver.GetPortions()) {
        if (portion.GetDriverId() != driver.GetId() || !portion.IsEmpty())
            continue;
        for (uint32_t diskId : LocationDiskIds(portion.GetLocation())) {
            diskErrors_.emplace(diskId, result);
        }
    }
}

void PSManager::Cleanup() {
    PSDriverFactory& factory = GetComputer().GetFactory();
    std::erase_if(order_, [&](uint32_t id) { return !factory.HasDriver(id); });
    SyncDriverDisks();
}

// The computer lists the disks of the drivers that still exist, and no others: a driver the
// factory deleted has deleted its disks too.
void PSManager::SyncDriverDisks() {
    Computer& computer = GetComputer();
    PSDriverFactory& factory = computer.GetFactory();
    computer.ForgetDriverDisks();
    computer.AddDisks(factory.GetRawDriver().GetDisks());
    for (const auto& [id, driver] : factory.GetDrivers())
        computer.AddDisks(driver->GetDisks());
}

PortionMap& PSManager::GetRawLayer() {
    if (!rawLayer_)
        throw Error(kTagNoRawLayer, Codes::kLayer);
    return layers_.at(*rawLayer_);
}

PortionMap& PSManager::GetHeadLayer() {
    if (!headLayer_)
        throw Error(kTagNoHeadLayer, Codes::kLayer);
    return layers_.at(*headLayer_);
}

PortionMap& PSManager::GetLayer(uint32_t driverId) {
    auto it = layers_.find(driverId);
    if (it == layers_.end())
        throw Error(kTagNoLayer, Codes::kLayer);
    return it->second;
}

PSPortion& PSManager::FindPortion(uint32_t portionId) {
    for (auto& [driverId, layer] : layers_) {
        auto it = layer.find(portionId);
        if (it != layer.end())
            return it->second;
    }
    throw Error(kTagNoPortion, Codes::kNoPortion);
}

Error PSManager::GetDiskError(PSPortion& portion) const {
    if (diskErrors_.empty())
        return Error();
    for (uint32_t diskId : LocationDiskIds(portion.GetLocation())) {
        auto it = diskErrors_.find(diskId);
        if (it != diskErrors_.end())
            return it->second;
    }
    return Error();
}

namespace {

// The portion a create, delete or change names, and the driver that owns it. A missing
// "PortionID", portion or driver is thrown as the lookups raise it; so is a free space where a
// partition is needed.
struct Subject {
    PSPortion& portion;
    PSDriver& driver;
};

Subject FindSubject(uint32_t stageId, uint32_t computerId, const NamedVars::VarContainer& params,
                    bool partitionOnly) {
    const auto portionId = static_cast<uint32_t>(params.GetRequired(Keys::PortionID));
    PSPortion& portion = GetPortion(stageId, computerId, portionId);
    if (partitionOnly && portion.IsEmpty())
        throw Error(kTagDeleteFree, Codes::kNoPortion);
    PSDriver& driver =
        Fdisk::GetComputer(stageId, computerId).GetFactory().GetDriver(portion.GetDriverId());
    return {portion, driver};
}

// Refuses a disk whose scheme could not be read, runs the driver's step and commits it. Every
// failure is thrown; the caller decides which of them become its result.
template <typename Step>
void RunAndCommit(const PSManager& manager, const Subject& subject, Step step) {
    const Error unreadable = manager.GetDiskError(subject.portion);
    if (unreadable)
        throw unreadable;
    const Error done = step(subject.driver);
    if (done)
        throw done;
    const Error committed = subject.driver.Commit();
    if (committed)
        throw committed;
}

}  // namespace

CreateResult PSManager::CreatePortion(const Params& params) {
    const Subject subject = FindSubject(stageId_, computerId_, params, false);
    try {
        uint32_t createdId = 0;
        RunAndCommit(*this, subject, [&](PSDriver& driver) {
            CreateResult created = driver.CreatePortion(params);
            createdId = created.portionId;
            return created.error;
        });
        return {Error(), createdId};
    } catch (const Common::Error& error) {
        return {Wrap(kTagCreate, Codes::kCannotCreatePortion, kCreateText, error), 0};
    }
}

Error PSManager::DeletePortion(const Params& params) {
    const Subject subject = FindSubject(stageId_, computerId_, params, true);
    try {
        RunAndCommit(*this, subject,
                     [&](PSDriver& driver) { return driver.DeletePortion(params); });
        return Error();
    } catch (const Common::Error& error) {
        return Wrap(kTagDelete, Codes::kCannotDeletePortion, kDeleteText, error);
    }
}

Error PSManager::ChangePortion(const Params& params) {
    const Subject subject = FindSubject(stageId_, computerId_, params, false);
    // Only the disk model's own errors become the result; a plain error of the driver's change
    // reaches the caller as it is.
    try {
        RunAndCommit(*this, subject,
                     [&](PSDriver& driver) { return driver.ChangePortion(params); });
        return Error();
    } catch (const Error& error) {
        return Wrap(kTagChange, Codes::kCannotChangePortion, kChangeText, error);
    }
}

}  // namespace Fdisk
