/*
 * Keeps a stage's computers and turns its operations into results. A real stage runs each request
 * by constructing an operation object from the parameters; a planned stage answers with an error
 * and changes nothing. Stage errors thrown by an operation become return values, while other
 * exceptions, Fdisk::Error among them, pass through to the caller.
 */
#include "fdisk/ver2/stage.h"

#include "fdisk/ver2/local_computer.h"
#include "fdisk/ver2/master.h"
#include "fdisk/ver2/operation.h"

namespace Fdisk {

namespace {
// Each place that raises an error has its own tag, so failures sharing one code, such as
// kNotImplemented, can still be told apart.
constexpr uint64_t kTagNoComputer = 0x19E4B7C25F830001ull;
constexpr uint64_t kTagReserved1 = 0x19E4B7C25F830002ull;
constexpr uint64_t kTagReserved2 = 0x19E4B7C25F830003ull;
constexpr uint64_t kTagReserved3 = 0x19E4B7C25F830004ull;
constexpr uint64_t kTagVirtCreate = 0x19E4B7C25F830006ull;
constexpr uint64_t kTagVirtDelete = 0x19E4B7C25F830007ull;
constexpr uint64_t kTagVirtChange = 0x19E4B7C25F830008ull;
constexpr uint64_t kTagVirtClear = 0x19E4B7C25F83000Bull;
constexpr uint64_t kTagNoRegistry = 0x19E4B7C25F83000Cull;

// Runs an operation, which does its work in its constructor and throws on failure. Only a stage
// error becomes the result; every other exception reaches the caller.
template <typename Operation>
Fdisk::Error Run(const Stage::Params& params) {
    // Once the constructor returns the work is done; the object is then dropped and an empty error
    // reports success.
    try {
        Operation operation(params);
        return Fdisk::Error();
    } catch (const Stage::Error& error) {
        return Fdisk::Error(error);
    }
}
}  // namespace

// These are defined here because the header only forward-declares Computer, and destroying the
// map's unique_ptrs needs the complete type.
Stage::Stage() = default;
Stage::~Stage() = default;
RealStage::RealStage() = default;
RealStage::~RealStage() = default;
VirtStage::VirtStage() = default;
VirtStage::~VirtStage() = default;

uint32_t Stage::CreateLocalComputer() {
    // The old computer is destroyed before the new one is built, so references to it end here. The
    // id is cleared at once: if construction throws, the stage has no local computer rather than a
    // stale id.
    if (localComputerId_ != 0) {
        computers_.erase(localComputerId_);
        localComputerId_ = 0;
    }
    auto computer = std::make_unique<LocalComputer>(GetId());
    const uint32_t id = computer->GetId();
    // The id is read before this move, which leaves the local pointer empty.
    computers_.emplace(id, std::move(computer));
    localComputerId_ = id;
    return id;
}

Computer& Stage::GetComputer(uint32_t id) const {
    auto it = computers_.find(id);
    if (it == computers_.end())
        throw Error(kTagNoComputer, Codes::kNoComputer);
    return *it->second;
}

uint32_t Stage::CreateVirtStage() {
    Master* master = Master::Instance();
    // This is a Master::Error, not a Stage::Error, since it is the registry that is absent.
    if (master == nullptr)
        throw Master::Error(kTagNoRegistry, Codes::kNoObject);
    // The registry takes ownership of the stage; the caller gets only the id to look it up by.
    return master->Add(std::make_unique<VirtStage>());
}

Fdisk::Error Stage::Reserved1(const Params&) {
    return Fdisk::Error(kTagReserved1, Codes::kNotImplemented);
}

Fdisk::Error Stage::Reserved2(const Params&) {
    return Fdisk::Error(kTagReserved2, Codes::kNotImplemented);
}

Fdisk::Error Stage::Reserved3(const Params&) {
    return Fdisk::Error(kTagReserved3, Codes::kNotImplemented);
}

// Does not use Run, because the ids must be read from the operation object while it still exists.
CreateResult RealStage::CreatePortion(const Params& params) {
    try {
        Operation::Create operation(params);
        // The new volume; without a volume factory, the portion the driver made.
        const uint32_t volumeId = operation.GetVolumeId();
        return {Fdisk::Error(), volumeId != 0 ? volumeId : operation.GetPortionId()};
    } catch (const Stage::Error& error) {
        // Id 0 goes with every failure, so callers must check the error before using the id.
        return {Fdisk::Error(error), 0};
    }
}

Fdisk::Error RealStage::DeletePortion(const Params& params) {
    return Run<Operation::Delete>(params);
}

Fdisk::Error RealStage::ChangePortion(const Params& params) {
    return Run<Operation::Change>(params);
}

Fdisk::Error RealStage::ClearDisk(const Params& params) {
    return Run<Operation::ClearDisk>(params);
}

CreateResult VirtStage::CreatePortion(const Params&) {
    return {Fdisk::Error(kTagVirtCreate, Codes::kNotImplemented), 0};
}

Fdisk::Error VirtStage::DeletePortion(const Params&) {
    return Fdisk::Error(kTagVirtDelete, Codes::kNotImplemented);
}

Fdisk::Error VirtStage::ChangePortion(const Params&) {
    return Fdisk::Error(kTagVirtChange, Codes::kNotImplemented);
}

Fdisk::Error VirtStage::ClearDisk(const Params&) {
    return Fdisk::Error(kTagVirtClear, Codes::kNotImplemented);
}

}  // namespace Fdisk
