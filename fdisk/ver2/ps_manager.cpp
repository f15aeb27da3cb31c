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
    intake_.clear();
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
    intake_.clear();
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
            NoteInput(*driver, layers_.at(*headLayer_));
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
// previous refresh is kept aside, the layers are built again over the raw driver's current
// portions (RebuildLayers), and before its layer is built each driver is given the new raw
// layer; a scheme without that step answers "not implemented" and keeps its portions. Any
// other failure marks the disks as a failed refresh of the driver does, and once the layers
// are rebuilt the first such failure is thrown, so that the clear that asked for the refresh is
// not reported as done.
void PSManager::RefreshPartial() {
    const std::vector<uint32_t> previousOrder = order_;
    Clear();
    if (previousOrder.empty())
        throw Error(kTagNoOrder, Codes::kNoDriver);

    PSDriverFactory& factory = GetComputer().GetFactory();
    const PortionMap& rawLayer = StartLayers();
    Error firstFailure;
    for (uint32_t id : previousOrder) {
        PSDriver& driver = factory.GetDriver(id);
        const Error result = driver.SetDisks(rawLayer);
        CarryDriverErrors(driver, result);
        if (result && result.GetCode() != Codes::kNotImplemented && firstFailure.IsEmpty())
            firstFailure = result;
        StackLayer(driver);
    }
    factory.Cleanup();
    Cleanup();
    if (firstFailure)
        throw firstFailure;
}

// The layers are copies of what the drivers held when they ran: a portion a driver made, moved or
// deleted since shows in its own layer only once the layers are built again, and in the layers
// above it only when each of those passes it on again. Each driver's layer is its own portions
// as it holds them now, over the layer below as that is now, less what the driver took from
// below when it read the disks (or since, when it put a table over a whole disk). Free spaces
// below get new ids at every change of their scheme: on a disk where a driver took free spaces,
// new ones are taken too.
void PSManager::RebuildLayers() {
    if (!rawLayer_)
        return;
    const std::vector<uint32_t> previousOrder = order_;
    PSDriverFactory& factory = GetComputer().GetFactory();
    StartLayers();
    for (uint32_t id : previousOrder)
        StackLayer(factory.GetDriver(id));
}

PortionMap& PSManager::StartLayers() {
    Clear();
    Computer& computer = GetComputer();
    PSRawDriver& raw = computer.GetFactory().GetRawDriver();
    PortionMap& rawLayer = InsertLayer(raw.GetId(), raw.GetPortions());
    rawLayer_ = raw.GetId();
    headLayer_ = raw.GetId();
    computer.AddDisks(raw.GetDisks());
    return rawLayer;
}

void PSManager::StackLayer(PSDriver& driver) {
    PortionMap layer = LayerOver(driver, layers_.at(*headLayer_));
    if (Matches(layer, layers_.at(*rawLayer_)))
        return;
    InsertLayer(driver.GetId(), layer);
    headLayer_ = driver.GetId();
    GetComputer().AddDisks(driver.GetDisks());
    order_.push_back(driver.GetId());
}

void PSManager::NoteInput(const PSDriver& driver, const PortionMap& below) {
    const PortionMap& output = driver.GetPortions();
    Intake& intake = intake_[driver.GetId()];
    intake = Intake();
    for (const auto& [id, portion] : below) {
        if (output.count(id) != 0)
            continue;
        intake.consumed.insert(id);
        if (portion.IsEmpty()) {
            for (uint32_t diskId : LocationDiskIds(portion.GetLocation()))
                intake.freeDisks.insert(diskId);
        }
    }
    for (const auto& [id, portion] : output) {
        if (portion.GetDriverId() != driver.GetId())
            intake.passed.insert(id);
    }
}

PortionMap PSManager::LayerOver(const PSDriver& driver, const PortionMap& below) {
    const uint32_t driverId = driver.GetId();
    const PortionMap& current = driver.GetPortions();
    Intake& intake = intake_[driverId];
    // What the driver passed on before and holds no more it has taken since.
    for (uint32_t id : intake.passed) {
        if (current.count(id) == 0)
            intake.consumed.insert(id);
    }
    intake.passed.clear();
    PortionMap layer;
    for (const auto& [id, portion] : current) {
        if (portion.GetDriverId() == driverId) {
            layer.emplace(id, portion);
            continue;
        }
        // Passed on again (a whole disk whose table was removed): no longer taken.
        intake.passed.insert(id);
        intake.consumed.erase(id);
    }
    for (const auto& [id, portion] : below) {
        if (intake.consumed.count(id) != 0 || layer.count(id) != 0)
            continue;
        if (portion.IsEmpty() && intake.passed.count(id) == 0) {
            const std::vector<uint32_t> disks = LocationDiskIds(portion.GetLocation());
            if (std::any_of(disks.begin(), disks.end(),
                            [&](uint32_t diskId) { return intake.freeDisks.count(diskId) != 0; }))
                continue;
        }
        // A portion passed on before, or new below: the layer below has its current state.
        layer.emplace(id, portion);
    }
    return layer;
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
    std::erase_if(intake_, [&](const auto& item) { return !factory.HasDriver(item.first); });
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

// Once committed, the change shows in the layers, so that the next step finds the new portion
// and no longer the deleted one.
CreateResult PSManager::CreatePortion(const Params& params) {
    const Subject subject = FindSubject(stageId_, computerId_, params, false);
    uint32_t createdId = 0;
    try {
        RunAndCommit(*this, subject, [&](PSDriver& driver) {
            CreateResult created = driver.CreatePortion(params);
            createdId = created.portionId;
            return created.error;
        });
    } catch (const Common::Error& error) {
        return {Wrap(kTagCreate, Codes::kCannotCreatePortion, kCreateText, error), 0};
    }
    RebuildLayers();
    return {Error(), createdId};
}

Error PSManager::DeletePortion(const Params& params) {
    const Subject subject = FindSubject(stageId_, computerId_, params, true);
    try {
        RunAndCommit(*this, subject,
                     [&](PSDriver& driver) { return driver.DeletePortion(params); });
    } catch (const Common::Error& error) {
        return Wrap(kTagDelete, Codes::kCannotDeletePortion, kDeleteText, error);
    }
    RebuildLayers();
    return Error();
}

Error PSManager::ChangePortion(const Params& params) {
    const Subject subject = FindSubject(stageId_, computerId_, params, false);
    // Only the disk model's own errors become the result; a plain error of the driver's change
    // reaches the caller as it is.
    try {
        RunAndCommit(*this, subject,
                     [&](PSDriver& driver) { return driver.ChangePortion(params); });
    } catch (const Error& error) {
        return Wrap(kTagChange, Codes::kCannotChangePortion, kChangeText, error);
    }
    RebuildLayers();
    return Error();
}

}  // namespace Fdisk
