// Plextors and plexes: the layer's keys, the I/O object a plex type chooses, the order of a
// plex's extents and sub-disks, and the errors of building them.
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <utility>

#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/plextor.h"
#include "fdisk/ver2/dm/raid0_plex_io.h"
#include "fdisk/ver2/dm/raid4_plex_io.h"
#include "fdisk/ver2/dm/raid5_plex_io.h"
#include "fdisk/ver2/dm/simple_plex_io.h"
#include "fdisk/ver2/dm/sub_disk_union.h"
#include "fdisk/ver2/dm/testing/plex_builder.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/thrown_code.h"

namespace Fdisk::DM {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::MemoryDisk;
using Fdisk::Testing::ThrownCode;
using Testing::PlexVars;

// Pairs a key's runtime name with its compile-time value type, so a single comparison notices a
// change in either one.
template <typename T>
std::pair<std::string, std::type_index> Facts(const NamedVars::Key<T>& key) {
    return {key.GetName(), std::type_index(typeid(T))};
}

TEST(PlexKeys, NamesAndValueTypes) {
    using Fact = std::pair<std::string, std::type_index>;
    // In each row the first pair is read from the key itself and the second is what it must be; a
    // mismatch is reported under the expected name.
    const Fact cases[][2] = {
        {Facts(Keys::PlexTypeName), {"PlexTypeName", typeid(PlexType)}},
        {Facts(Keys::LayoutName), {"LayoutName", typeid(LayoutType)}},
        {Facts(Keys::ChunkSize), {"ChunkSize", typeid(unsigned int)}},
        {Facts(Keys::Composite), {"Composite", typeid(bool)}},
        {Facts(Keys::PlexStatusKey), {"PlexStatus", typeid(PlexStatus)}},
        {Facts(Keys::VolumeStatusKey), {"VolumeStatus", typeid(VolumeStatus)}},
        {Facts(Keys::DiskID), {"DiskID", typeid(unsigned long)}},  // the general keys come along
        {Facts(Keys::RemoveCleanup), {"RemoveCleanup", typeid(bool)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[0], c[1]) << c[1].first;
    // The numbers are pinned as well as the names, because TheTypeChoosesTheIoObject casts raw
    // integers to PlexType: 2 and 3 lie in the gap between kSimple and kRaid4.
    EXPECT_EQ(static_cast<uint32_t>(PlexType::kStriped), 0u);
    EXPECT_EQ(static_cast<uint32_t>(PlexType::kSimple), 1u);
    EXPECT_EQ(static_cast<uint32_t>(PlexType::kRaid4), 4u);
    EXPECT_EQ(static_cast<uint32_t>(PlexType::kRaid5), 5u);
    EXPECT_EQ(static_cast<uint32_t>(LayoutType::kLeftSymmetric), 1u);
    EXPECT_EQ(static_cast<uint32_t>(LayoutType::kRightAsymmetric), 2u);
    // The order of the status numbers carries meaning: SetStatus keeps the larger value, so a
    // worse status needs a larger number.
    EXPECT_EQ(static_cast<int32_t>(PlexStatus::kDegraded), 1);
    EXPECT_EQ(static_cast<int32_t>(VolumeStatus::kFailed), 2);
}

// Which I/O object each plex type gets, seen through the plex I/O visitor.
struct KindOf : PlexIoVisitor {
    // Keeps this value when no Visit runs, which is how a plex without an I/O object appears in
    // the results.
    const char* kind = "none";
    // Each I/O class passes its own this to Visit, so overload resolution inside Accept picks the
    // matching function without a type check here.
    void Visit(Raid0PlexIO*) override { kind = "striped"; }
    void Visit(SimplePlexIO*) override { kind = "simple"; }
    void Visit(Raid4PlexIO*) override { kind = "raid4"; }
    void Visit(Raid5PlexIO*) override { kind = "raid5"; }
};

TEST(Plex, TheTypeChoosesTheIoObject) {
    const NamedVars::VarContainer volume;
    Plextor plextor(volume);
    DiskMap disks;
    struct Case {
        uint32_t type;
        const char* kind;
    };
    // Types 2, 3 and 77 get no I/O object, yet CreatePlex must still return an id for them instead
    // of throwing.
    for (const Case c : {Case{0, "striped"}, Case{1, "simple"}, Case{2, "none"}, Case{3, "none"},
                         Case{4, "raid4"}, Case{5, "raid5"}, Case{77, "none"}}) {
        const uint32_t id = plextor.CreatePlex(PlexVars(static_cast<PlexType>(c.type)), &disks);
        Plex& plex = plextor.GetPlex(id);
        EXPECT_EQ(plex.GetId(), id);
        KindOf visitor;
        // Without this check the types that have no I/O object would dereference null; skipping
        // the visit leaves "none" for the comparison.
        if (plex.GetIO() != nullptr) {
            plex.GetIO()->Accept(visitor);
            EXPECT_EQ(plex.GetIO()->GetPlexId(), id);
        }
        EXPECT_STREQ(visitor.kind, c.kind) << "type " << c.type;
    }
    EXPECT_EQ(plextor.GetPlexes().size(), 7u);  // plexes without an I/O object are kept
}

TEST(Plex, ChunkSizeAndStatusDefaultsAndValues) {
    const NamedVars::VarContainer volume;
    Plextor plextor(volume);
    DiskMap disks;
    const uint32_t plain = plextor.CreatePlex(PlexVars(PlexType::kStriped), &disks);
    // The cast is to a reference, so an I/O object of another class throws std::bad_cast and fails
    // the test rather than yielding a null pointer.
    EXPECT_EQ(dynamic_cast<Raid0PlexIO&>(Testing::IoOf(plextor, plain)).GetChunk(), 128u);
    EXPECT_EQ(Testing::IoOf(plextor, plain).GetStatus(), PlexStatus::kHealthy);

    auto vars = PlexVars(PlexType::kStriped, 32);
    // Set returns a value that tests false on success, hence ASSERT_FALSE; stopping here keeps a
    // failed setup from looking like a wrong status later.
    ASSERT_FALSE(vars.Set(Keys::PlexStatusKey, PlexStatus::kDegraded));
    const uint32_t set = plextor.CreatePlex(vars, &disks);
    EXPECT_EQ(dynamic_cast<Raid0PlexIO&>(Testing::IoOf(plextor, set)).GetChunk(), 32u);
    PlexIO& io = Testing::IoOf(plextor, set);
    EXPECT_EQ(io.GetStatus(), PlexStatus::kDegraded);
    io.SetStatus(PlexStatus::kHealthy);  // a status only rises
    EXPECT_EQ(io.GetStatus(), PlexStatus::kDegraded);
    // After failed, the request for degraded would be a step down, so it must have no effect.
    io.SetStatus(PlexStatus::kFailed);
    io.SetStatus(PlexStatus::kDegraded);
    EXPECT_EQ(io.GetStatus(), PlexStatus::kFailed);
}

// RaidParityBase reads chunk and layout for both parity types, and the derived classes differ in
// their chunk index, so one loop through the base class covers both.
TEST(Plex, ParityPlexesChunkAndLayoutDefaultsAndValues) {
    Plextor plextor(NamedVars::VarContainer{});
    DiskMap disks;
    for (const PlexType type : {PlexType::kRaid4, PlexType::kRaid5}) {
        // The disk map is empty and the plex has no sub-disks. Construction still succeeds,
        // because RaidParityBase checks its members in GetShape, when a request arrives, and not
        // in its constructor.
        auto& plain = dynamic_cast<RaidParityBase&>(
            Testing::IoOf(plextor, plextor.CreatePlex(PlexVars(type), &disks)));
        EXPECT_EQ(plain.GetChunk(), 128u);
        EXPECT_EQ(plain.GetLayout(), LayoutType::kLeftAsymmetric);
        // Chunk 16, right symmetric and degraded all differ from the defaults 128, left asymmetric
        // and healthy, so a variable that was ignored would show.
        auto vars = PlexVars(type, 16);
        ASSERT_FALSE(vars.Set(Keys::LayoutName, LayoutType::kRightSymmetric));
        ASSERT_FALSE(vars.Set(Keys::PlexStatusKey, PlexStatus::kDegraded));
        auto& set =
            dynamic_cast<RaidParityBase&>(Testing::IoOf(plextor, plextor.CreatePlex(vars, &disks)));
        EXPECT_EQ(set.GetChunk(), 16u);
        EXPECT_EQ(set.GetLayout(), LayoutType::kRightSymmetric);
        EXPECT_EQ(set.GetStatus(), PlexStatus::kDegraded);
    }
    auto wrong = PlexVars(PlexType::kRaid5);
    // The name is right and 1 is a valid layout number, but the stored type is unsigned int, not
    // LayoutType. The lookup must throw instead of converting the value or falling back to the
    // default.
    ASSERT_FALSE(wrong.Set(NamedVars::Key<unsigned int>("LayoutName"), 1u));
    EXPECT_EQ(ThrownCode([&] { (void)plextor.CreatePlex(wrong, &disks); }),
              Fdisk::Codes::kVarWrongType);
}

TEST(Plex, BuildErrors) {
    const NamedVars::VarContainer volume;
    Plextor plextor(volume);
    DiskMap disks;
    // No "PlexTypeName": the missing-variable error, thrown as a plain Common::Error.
    bool plain = false;
    // The first handler leaves plain false, as does a call that throws nothing. The flag is
    // therefore set only by a Common::Error that is not an Fdisk::Error and carries kVarRequired.
    try {
        (void)plextor.CreatePlex(NamedVars::VarContainer(), &disks);
    } catch (const Fdisk::Error&) {
    } catch (const Common::Error& error) {
        plain = error.GetCode() == Fdisk::Codes::kVarRequired;
    }
    EXPECT_TRUE(plain);
    // "ChunkSize" stored with another type than its key's.
    auto wrong = PlexVars(PlexType::kStriped);
    ASSERT_FALSE(wrong.Set(NamedVars::Key<unsigned long>("ChunkSize"), 64ul));
    EXPECT_EQ(ThrownCode([&] { (void)plextor.CreatePlex(wrong, &disks); }),
              Fdisk::Codes::kVarWrongType);
    // Both failed calls threw while the plex was being constructed, before CreatePlex reached its
    // emplace, so the map is still empty.
    EXPECT_TRUE(plextor.GetPlexes().empty());
    // A freshly drawn id belongs to no plex, so the lookup is bound to miss.
    EXPECT_EQ(ThrownCode([&] { (void)plextor.GetPlex(IdObject::NewId()); }), Codes::kNoPlex);
    // A member whose sector size is not a whole number of volume sectors.
    MemoryDisk odd(16, 520);
    disks[5] = &odd;
    // Creating the plex succeeds although the unsuitable disk is already in the map; the sector
    // size matters only once a sub-disk is added on it.
    const uint32_t id = plextor.CreatePlex(PlexVars(PlexType::kSimple), &disks);
    auto& plex = dynamic_cast<SimplePlex&>(plextor.GetPlex(id));
    EXPECT_EQ(ThrownCode([&] { plex.AddSubDisk(0, 0, 16, 5, nullptr, true); }),
              Codes::kBadMemberSectorSize);
    // The refused member must leave no partly added extent behind.
    EXPECT_TRUE(plex.GetExtents().empty());
}

TEST(Plex, ExtentsAreOrderedBySubDiskThenByAddition) {
    const NamedVars::VarContainer volume;
    Plextor plextor(volume);
    DiskMap disks;
    const uint32_t id =
        Testing::AddPlex(plextor, PlexVars(PlexType::kStriped), &disks,
                         {{1, 10, 5, 3}, {0, 20, 6, 4}, {1, 30, 7, 5, false}, {0, 40, 8, 6}});
    const auto& plex = dynamic_cast<SimplePlex&>(plextor.GetPlex(id));
    struct Expected {
        uint32_t subDisk;
        uint64_t start;
        uint32_t failed;
    };
    // The extents were added as sub-disk 1 at 10, 0 at 20, 1 at 30 and 0 at 40. Grouping by
    // sub-disk while keeping the order of addition gives 20, 40, 10, 30. The false in the third
    // entry comes back as failed 1 on the extent at 30.
    const Expected expected[] = {{0, 20, 0}, {0, 40, 0}, {1, 10, 0}, {1, 30, 1}};
    // This has to be an ASSERT: the loop indexes four extents and would read past the end of a
    // shorter list.
    ASSERT_EQ(plex.GetExtents().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plex.GetExtents()[i].subDisk, expected[i].subDisk) << i;
        EXPECT_EQ(plex.GetExtents()[i].start, expected[i].start) << i;
        EXPECT_EQ(plex.GetExtents()[i].failed, expected[i].failed) << i;
    }
    ASSERT_EQ(plex.GetSubDisks().size(), 2u);
    EXPECT_EQ(plex.GetSubDisks().begin()->first, 0u);
    // The map hands out its sub-disks through a more general type, so a cast is needed to ask one
    // for its number.
    EXPECT_EQ(dynamic_cast<SubDiskUnion&>(*plex.GetSubDisks().at(1)).GetSubDisk(), 1u);
}

TEST(Plex, VisitorsTellSimplePlexes) {
    struct Counter : PlexVisitor {
        int simple = 0;
        // Only the simple overload counts; a visit as a composite plex would run the empty base
        // function and leave 0.
        void Visit(SimplePlex*) override { ++simple; }
    };
    const NamedVars::VarContainer volume;
    Plextor plextor(volume);
    DiskMap disks;
    Counter counter;
    plextor.GetPlex(plextor.CreatePlex(PlexVars(PlexType::kSimple), &disks)).Accept(counter);
    EXPECT_EQ(counter.simple, 1);
}

TEST(Plextor, IdsComeFromTheModelsCounter) {
    NamedVars::VarContainer vars;
    ASSERT_FALSE(vars.Set(Keys::VolumeStatusKey, VolumeStatus::kDegraded));
    // Drawing an id by hand gives a lower bound for those that follow. The checks use greater and
    // less, not exact steps, so ids drawn in between do no harm.
    const uint32_t before = IdObject::NewId();
    const Plextor first(vars);
    const Plextor second(vars);
    EXPECT_GT(first.GetId(), before);
    EXPECT_GT(second.GetId(), first.GetId());
    EXPECT_EQ(first.GetIO().GetPlextorId(), first.GetId());
    EXPECT_EQ(first.GetIO().GetStatus(), VolumeStatus::kDegraded);
    DiskMap disks;
    Plextor third(NamedVars::VarContainer{});
    const uint32_t plex = third.CreatePlex(PlexVars(PlexType::kSimple), &disks);
    // Plexes and plextors share one counter, so a plex's id lies above that of the plextor created
    // before it.
    EXPECT_GT(plex, third.GetId());
    EXPECT_LT(plex, IdObject::NewId());
    EXPECT_EQ(third.GetIO().GetStatus(), VolumeStatus::kHealthy);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::DM
