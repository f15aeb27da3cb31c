/*
 * Keeps the test disk's lock count and log, and builds the arguments for an MD array without real
 * disks. MdMembers and MdMemberDisks both number portions upwards from 0x7E5D0000, so the ids in
 * the member list and the disk map agree; change them together.
 */
#include "fdisk/ver2/testing/model_fakes.h"

#include "fdisk/ver2/testing/memory_disk.h"

namespace Fdisk::Testing {

namespace {
constexpr uint64_t kTagLock = 0x7E57000000000201ull;
constexpr uint64_t kTagUnlock = 0x7E57000000000202ull;
constexpr uint32_t kLockRefused = 0x7E0001;
constexpr uint32_t kUnlockRefused = 0x7E0002;
}  // namespace

Error TestDisk::Lock() {
    if (log_)
        log_->push_back("lock " + std::to_string(GetId()));
    // The attempt is already logged, but a refused lock leaves the count alone.
    if (failLock)
        return Error(kTagLock, kLockRefused);
    ++locked;
    return Error();
}

Error TestDisk::Unlock() {
    if (log_)
        log_->push_back("unlock " + std::to_string(GetId()));
    if (failUnlock)
        return Error(kTagUnlock, kUnlockRefused);
    --locked;
    return Error();
}

namespace {

std::vector<MDLocationMember> MdMembers(const std::vector<TestMdMember>& members) {
    std::vector<MDLocationMember> out;
    uint32_t portion = 0x7E5D0000;
    // Portions are numbered by position, so members stay distinct even when they share a disk id.
    for (const TestMdMember& m : members)
        out.push_back({m.role, portion++, 0, 16, m.diskId, 0, 16, true});
    return out;
}

MDLocation::MemberDisks MdMemberDisks(size_t count) {
    // Static because the map is given its address, which must outlive this call; all the arrays
    // share this one disk.
    static MemoryDisk disk(16);
    MDLocation::MemberDisks disks;
    for (uint32_t i = 0; i < count; ++i)
        disks.emplace(0x7E5D0000 + i, &disk);
    return disks;
}

}  // namespace

TestMdLocation::TestMdLocation(const std::vector<TestMdMember>& members)
    : MDLocation(static_cast<uint32_t>(members.size()), 0, {}, 1, MdMemberDisks(members.size()),
                 MdMembers(members), 0, 0, 512, 0, nullptr) {}

}  // namespace Fdisk::Testing
