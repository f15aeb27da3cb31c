/*
 * Rebuilds the MD driver's layer in two passes and marks partitions through the drivers that own
 * them. ProcessDisks first runs the live pass over the raw and head layers; the stored pass then
 * reads its result, builds the store layer and the array heads, and replaces portions_. Deploy and
 * Remove share one loop, which sends a visitor to each portion's location, so the MBR-specific
 * work stays in the visitors.
 */
#include "fdisk/ver2/md/ps_md_driver.h"

#include "fdisk/ver2/driver_factory.h"
#include "fdisk/ver2/driver_visitor.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/mbr/driver_keys.h"
#include "fdisk/ver2/md/md_live.h"
#include "fdisk/ver2/md/md_log.h"
#include "fdisk/ver2/profile.h"

namespace Fdisk {

namespace {

// Each unsupported operation has its own tag, which tells apart errors that share the code
// kNotImplemented.
constexpr uint64_t kTagCreate = 0x4D44447276000001ull;
constexpr uint64_t kTagDelete = 0x4D44447276000002ull;
constexpr uint64_t kTagChange = 0x4D44447276000003ull;
constexpr uint64_t kTagCommit = 0x4D44447276000004ull;

constexpr const char* kSource = "fdisk/ver2/md/ps_md_driver";

constexpr uint32_t kMdPartitionType = 0xFD;
constexpr uint32_t kLinuxPartitionType = 0x83;

}  // namespace

void MDDeployer::Visit(MbrLocation&) {
    NamedVars::VarContainer vars;
    (void)vars.Set(Keys::PortionID, static_cast<unsigned long>(portionId_));
    (void)vars.Set(Mbr::Keys::Type, static_cast<unsigned long>(
                                        mode_ == kDeploy ? kMdPartitionType : kLinuxPartitionType));
    // Visit returns void, so a refusal can only leave as an exception; it passes through Switch to
    // the caller of Deploy or Remove.
    if (Error error = owner_.ChangePortion(vars))
        throw error;
}

void PushUpPortion::Visit(MbrLocation& location) {
    set_ = location.GetType() == kMdPartitionType;
}

PSMDDriver::PSMDDriver() = default;

PSMDDriver::~PSMDDriver() {
    store_.reset();
    portions_.clear();
}

void PSMDDriver::Accept(PSDriverVisitor& visitor) {
    visitor.Visit(*this);
}

Error PSMDDriver::ProcessDisks(const PortionMap& rawLayer, const PortionMap& headLayer) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "ProcessDisks");
    MD::Log("Enter to process disks in MD Driver (id = %d)", static_cast<int>(GetId()));
    // A failure here returns before the stored pass, so store_ keeps its previous value and no
    // exit line is logged.
    if (Error error = MD::ProcessLive(*this, portions_, rawLayer, headLayer))
        return error;
    const PortionMap copy = portions_;
    Error error = ProcessStored(copy);
    MD::Log("Exit from process disks in MD Driver (id = %d)", static_cast<int>(GetId()));
    return error;
}

Error PSMDDriver::ProcessStored(const PortionMap& portions) {
    store_ = MD::BuildStoreLayer(portions);
    // Heads go in first: the emplace below leaves an existing entry alone, so a head wins over a
    // lower portion of the same id.
    PortionMap heads = MD::BuildHeads(portions, GetId());
    // Every MBR partition of type 0xFD is withheld, whether or not it became a member.
    for (const auto& [id, portion] : portions) {
        // A new visitor for each portion: only an MBR location writes set_, so a shared one would
        // carry true from a 0xFD partition to a following portion of another kind and drop it.
        PushUpPortion push;
        portion.GetLocation().Accept(push);
        if (!push.IsSet())
            heads.emplace(id, portion);
    }
    portions_ = std::move(heads);
    return Error();
}

// The returned error is always empty. If the second of three portions is refused, the exception
// leaves the first already changed and the third unvisited.
Error PSMDDriver::Switch(PSDriverFactory& factory, const PortionMap& portions, uint32_t mode) {
    for (const auto& [id, portion] : portions) {
        PSDriver& owner = factory.GetDriver(portion.GetDriverId());
        MDDeployer deployer(owner, id, mode);
        portion.GetLocation().Accept(deployer);
    }
    return Error();
}

Error PSMDDriver::Deploy(PSDriverFactory& factory, const PortionMap&, const PortionMap& portions,
                         const NamedVars::VarContainer&) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Deploy");
    return Switch(factory, portions, MDDeployer::kDeploy);
}

Error PSMDDriver::Remove(PSDriverFactory& factory, const PortionMap&, const PortionMap& portions,
                         const NamedVars::VarContainer&) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Remove");
    return Switch(factory, portions, MDDeployer::kRemove);
}

CreateResult PSMDDriver::CreatePortion(const NamedVars::VarContainer&) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "CreatePortion");
    return {Error(kTagCreate, Codes::kNotImplemented), 0};
}

Error PSMDDriver::DeletePortion(const NamedVars::VarContainer&) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "DeletePortion");
    return Error(kTagDelete, Codes::kNotImplemented);
}

Error PSMDDriver::ChangePortion(const NamedVars::VarContainer&) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "ChangePortion");
    return Error(kTagChange, Codes::kNotImplemented);
}

Error PSMDDriver::Commit() {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Commit");
    return Error(kTagCommit, Codes::kNotImplemented);
}

}  // namespace Fdisk
