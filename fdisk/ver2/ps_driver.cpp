#include "fdisk/ver2/ps_driver.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagClone = 0x2A91F07C3E5D0001ull;
constexpr uint64_t kTagProcessDisks = 0x2A91F07C3E5D0002ull;
constexpr uint64_t kTagProcessLayers = 0x2A91F07C3E5D0003ull;
constexpr uint64_t kTagSetDisks = 0x2A91F07C3E5D0004ull;
constexpr uint64_t kTagDeployDisks = 0x2A91F07C3E5D0005ull;
constexpr uint64_t kTagDeployPortions = 0x2A91F07C3E5D0006ull;
constexpr uint64_t kTagRemoveDisks = 0x2A91F07C3E5D0007ull;
constexpr uint64_t kTagRemovePortions = 0x2A91F07C3E5D0008ull;
}  // namespace

PSDriver::Location::~Location() = default;

PSDriver::~PSDriver() = default;

std::unique_ptr<PSDriver> PSDriver::Clone() const {
    throw Error(kTagClone, Codes::kNotImplemented);
}

Error PSDriver::ProcessDisks(const DiskMap&, const PortionMap&) {
    return Error(kTagProcessDisks, Codes::kNotImplemented);
}

Error PSDriver::ProcessDisks(const PortionMap&, const PortionMap&) {
    return Error(kTagProcessLayers, Codes::kNotImplemented);
}

const PSDriver::Location* PSDriver::GetLocation() const {
    return nullptr;
}

Error PSDriver::Refresh(const PortionMap& rawLayer, const PortionMap& headLayer) {
    return ProcessDisks(rawLayer, headLayer);
}

Error PSDriver::SetDisks(const PortionMap&) {
    return Error(kTagSetDisks, Codes::kNotImplemented);
}

Error PSDriver::Deploy(PSDriverFactory&, const DiskMap&, const PortionMap&,
                       const NamedVars::VarContainer&) {
    return Error(kTagDeployDisks, Codes::kNotImplemented);
}

Error PSDriver::Deploy(PSDriverFactory&, const PortionMap&, const PortionMap&,
                       const NamedVars::VarContainer&) {
    return Error(kTagDeployPortions, Codes::kNotImplemented);
}

Error PSDriver::Remove(PSDriverFactory&, const DiskMap&, const PortionMap&,
                       const NamedVars::VarContainer&) {
    return Error(kTagRemoveDisks, Codes::kNotImplemented);
}

Error PSDriver::Remove(PSDriverFactory&, const PortionMap&, const PortionMap&,
                       const NamedVars::VarContainer&) {
    return Error(kTagRemovePortions, Codes::kNotImplemented);
}

bool PSDriver::IsModified() const {
    return false;
}

const DiskMap& PSDriver::GetDisks() const {
    return disks_;
}

}  // namespace Fdisk
