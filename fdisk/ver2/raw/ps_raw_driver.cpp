#include "fdisk/ver2/raw/ps_raw_driver.h"

#include <memory>

#include "fdisk/ver2/driver_visitor.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/profile.h"

namespace Fdisk {

namespace {

constexpr uint64_t kTagCreate = 0x7261774456000001ull;
constexpr uint64_t kTagDelete = 0x7261774456000002ull;
constexpr uint64_t kTagChange = 0x7261774456000003ull;
constexpr uint64_t kTagCommit = 0x7261774456000004ull;

// The source the check points of this driver are keyed by.
constexpr const char* kSource = "fdisk/ver2/raw/ps_raw_driver";

}  // namespace

void PSRawDriver::Accept(PSDriverVisitor& visitor) {
    visitor.Visit(*this);
}

Error PSRawDriver::ProcessDisks(const DiskMap& disks, const PortionMap& portions) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "ProcessDisks");
    ClearDiskErrors();
    portions_ = portions;
    for (const auto& [diskId, disk] : disks) {
        auto location = std::make_unique<RawLocation>(diskId, disk->GetSimpleDisk());
        // One disk that cannot be read is no reason to stop: it keeps its portion, and the
        // record of its error keeps every later step from writing there.
        if (location->GetProbeError())
            SetDiskError(diskId, location->GetProbeError());
        PSPortion portion(GetId(), std::move(location), false, kViewFull);
        portions_.emplace(portion.GetId(), std::move(portion));
    }
    return Error();
}

CreateResult PSRawDriver::CreatePortion(const NamedVars::VarContainer&) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "CreatePortion");
    return {Error(kTagCreate, Codes::kNotImplemented), 0};
}

Error PSRawDriver::DeletePortion(const NamedVars::VarContainer&) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "DeletePortion");
    return Error(kTagDelete, Codes::kNotImplemented);
}

Error PSRawDriver::ChangePortion(const NamedVars::VarContainer&) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "ChangePortion");
    return Error(kTagChange, Codes::kNotImplemented);
}

Error PSRawDriver::Commit() {
    return Error(kTagCommit, Codes::kNotImplemented);
}

}  // namespace Fdisk
