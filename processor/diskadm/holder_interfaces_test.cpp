#include "processor/diskadm/holder_interfaces.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace DaProcessor {
namespace {
namespace CORVALEN_UNIT {

using Processor::InterfaceMetaClass;
using Processor::ObjectRef;
namespace Ids = DaProcessor::InterfaceIds;

// The holder operations with fixed answers, for stand-ins that test the interface chains.
template <class Kind>
class HolderStandIn : public Kind {
public:
    // True, while the other answers of this class are false, so that a call arriving here through
    // a Holder reference can be told from a default.
    bool Select() override { return true; }
    bool IsSelected() override { return false; }
    bool GetStringId(Processor::String&) override { return false; }
    bool IsOfKind(const std::set<int>&) override { return false; }
    bool UsesLinuxNames() override { return false; }
    bool IsNamingMode1() override { return false; }
    bool IsNamingMode2() override { return false; }
};

class ArchiveStandIn : public HolderStandIn<Archive> {
public:
    uint32_t GetComputerId() override { return 1; }
    int32_t GetArchivePoint() override { return 2; }
};

template <class Kind>
class SpaceStandIn : public HolderStandIn<Kind> {
public:
    // 2^33 does not fit in 32 bits: a start cut to 32 bits on its way through the interface would
    // read 0 and fail the comparison.
    uint64_t GetStart() override { return 1ull << 33; }
    double GetSize() override { return 0; }
    uint32_t GetDiskId() override { return 1; }
    uint64_t GetLength() override { return 1; }
    uint32_t GetSectorSize() override { return 512; }
    int GetLayoutType() override { return 0; }
    bool IsReadWrite() override { return true; }
};

// The ids among the holder ids that the object's interface chain answers, in a fixed order.
template <class T>
std::vector<InterfaceId> Answered(T* object) {
    // Vectors are compared element by element, so the expected lists must name their ids in this
    // order. The last three ids belong to the browser and text side and check that a pure holder
    // chain leaves them unanswered.
    static constexpr InterfaceId kProbe[] = {Ids::kHolder,
                                             Ids::kComputer,
                                             Ids::kArchive,
                                             Ids::kDisk,
                                             Ids::kDiskSpace,
                                             Ids::kPartition,
                                             Ids::kFreeSpace,
                                             Ids::kTable,
                                             Ids::kMBR,
                                             Ids::kUnknownDiskSpace,
                                             Ids::kBrowserItem,
                                             Processor::InterfaceIds::kTextInterface,
                                             Processor::InterfaceIds::kBrowserItem};
    std::vector<InterfaceId> out;
    for (InterfaceId id : kProbe) {
        // The reference lives for one round of the loop, so no probe still counts on the object
        // when the function returns.
        Ref<> found = object->QueryInterface(id);
        if (found) {
            EXPECT_EQ(found.GetMetaClass()->GetInterfaceId(), id);
            out.push_back(id);
        }
    }
    return out;
}

TEST(HolderInterfacesTest, EachKindAnswersItselfAndItsBasesOnly) {
    ObjectRef<ArchiveStandIn> archive(new ArchiveStandIn);
    EXPECT_EQ(Answered(archive.Get()),
              (std::vector<InterfaceId>{Ids::kHolder, Ids::kComputer, Ids::kArchive}));

    ObjectRef<SpaceStandIn<DiskSpace>> space(new SpaceStandIn<DiskSpace>);
    EXPECT_EQ(Answered(space.Get()), (std::vector<InterfaceId>{Ids::kHolder, Ids::kDiskSpace}));

    // Takes over a freshly made object. The kind stands last in the expected list because its
    // probe comes after kHolder and kDiskSpace.
    auto check = [](auto* object, InterfaceId kind) {
        ObjectRef<std::remove_pointer_t<decltype(object)>> keep(object);
        EXPECT_EQ(Answered(object), (std::vector<InterfaceId>{Ids::kHolder, Ids::kDiskSpace, kind}))
            << std::hex << kind;
        // The one count left is that of keep; the probes have given theirs back.
        EXPECT_EQ(object->GetCount(), 1);
    };
    check(new SpaceStandIn<FreeSpace>, Ids::kFreeSpace);
    check(new SpaceStandIn<Table>, Ids::kTable);
    check(new SpaceStandIn<MBR>, Ids::kMBR);
    check(new SpaceStandIn<UnknownDiskSpace>, Ids::kUnknownDiskSpace);
}

TEST(HolderInterfacesTest, TheAnswerIsTheObjectAsTheAskedInterface) {
    ObjectRef<SpaceStandIn<FreeSpace>> space(new SpaceStandIn<FreeSpace>);
    Ref<DiskSpace> asSpace = Ref<>(space->QueryInterface(Ids::kDiskSpace)).Query<DiskSpace>();
    ASSERT_TRUE(asSpace);
    EXPECT_EQ(asSpace->GetStart(), 1ull << 33);
    // Compared by address, so this expects one shared meta object for the interface.
    EXPECT_EQ(asSpace.GetMetaClass(), InterfaceMetaClass<DiskSpace>::Instance());
    Ref<Holder> asHolder = asSpace.Query<Holder>();
    ASSERT_TRUE(asHolder);
    EXPECT_TRUE(asHolder->Select());
    // Three references are alive here: space, asSpace and asHolder. The unnamed ones from the
    // queries ended with their statements.
    EXPECT_EQ(space->GetCount(), 3);
}

TEST(HolderInterfacesTest, MetaClassesCastOnlyTheirOwnId) {
    ObjectRef<ArchiveStandIn> archive(new ArchiveStandIn);
    const auto* meta = InterfaceMetaClass<Archive>::Instance();
    Archive* object = archive.Get();
    EXPECT_TRUE(meta->Cast(Ids::kArchive, object));
    // Cast matches the one id of its meta class and does not walk up to the bases, unlike
    // QueryInterface, which answers kComputer and kHolder for the same archive.
    EXPECT_FALSE(meta->Cast(Ids::kComputer, object));
    EXPECT_FALSE(meta->Cast(Ids::kHolder, object));
    // A null object gives an empty answer even for the matching id.
    EXPECT_FALSE(
        InterfaceMetaClass<Partition>::Instance()->QueryInterface(Ids::kPartition, nullptr));
    EXPECT_EQ(InterfaceMetaClass<Partition>::Instance()->GetInterfaceId(), Ids::kPartition);
    EXPECT_EQ(InterfaceMetaClass<BrowserItem>::Instance()->GetInterfaceId(), Ids::kBrowserItem);
    EXPECT_EQ(archive->GetCount(), 1);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace DaProcessor
