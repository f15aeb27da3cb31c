// What the MD driver makes of the arrays a running kernel assembled, run by hand inside the
// Linux guest (tests/fixtures/md-driver/live_check.sh): every virtio disk of the guest becomes a
// model disk that knows its device numbers, the manager refreshes with the real drivers, and the
// test prints the MDLive portions and the MBR partitions the MD driver withheld; the script
// compares them with /proc/mdstat and mdadm --detail. Disabled by name: never part of a normal
// run.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>

#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/mbr/testing/mbr_model.h"
#include "fdisk/ver2/md/ps_md_driver.h"
#include "fdisk/ver2/testing/open_image.h"
#include "tests/support/sandbox.h"

namespace Fdisk::MD {
namespace {
namespace CORVALEN_UNIT {

class MdGuest : public Mbr::Testing::MbrModelTest {};

// "ours live 9:MINOR" per MDLive portion, "ours withheld vdX START LENGTH" per MBR partition of
// the MBR driver that the MD driver did not pass on.
TEST_F(MdGuest, DISABLED_ReportLive) {
    std::map<uint32_t, std::string> names;
    for (char letter = 'a'; letter <= 'h'; ++letter) {
        const std::string path = std::string("/dev/vd") + letter;
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0)
            continue;
        Error error;
        auto device = Fdisk::Testing::OpenImage(path, error);
        ASSERT_NE(device, nullptr) << path;
        const uint32_t id = TheComputer().AddDisk(
            std::make_unique<Fdisk::Testing::TestDisk>(std::move(device), &lockLog));
        auto& vars = Disk(id).GetVars();
        ASSERT_TRUE(vars.Set(Keys::Major, static_cast<int>(major(status.st_rdev))).IsEmpty());
        ASSERT_TRUE(vars.Set(Keys::Minor, static_cast<int>(minor(status.st_rdev))).IsEmpty());
        names[id] = path.substr(5);
    }
    TestSupport::ScopedRoot root("/");
    Refresh();
    std::set<std::tuple<uint32_t, uint64_t, uint64_t>> passed;
    for (const auto& [id, portion] : Manager().GetHeadLayer()) {
        if (auto* live = dynamic_cast<MDLiveLocation*>(&portion.GetLocation()))
            std::printf("ours live %u:%u\n", live->GetMajor(), live->GetMinor());
        if (auto* mbr = dynamic_cast<MbrLocation*>(&portion.GetLocation()))
            passed.emplace(mbr->GetDiskId(), mbr->GetStart(), mbr->GetSize());
    }
    for (const auto& [id, portion] : Driver().GetPortions()) {
        auto* mbr = dynamic_cast<MbrLocation*>(&portion.GetLocation());
        if (mbr == nullptr || mbr->GetType() == 0)
            continue;
        if (passed.count({mbr->GetDiskId(), mbr->GetStart(), mbr->GetSize()}) == 0)
            std::printf("ours withheld %s %llu %llu\n", names.at(mbr->GetDiskId()).c_str(),
                        static_cast<unsigned long long>(mbr->GetStart()),
                        static_cast<unsigned long long>(mbr->GetSize()));
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::MD
