/*
 * Tests how ids are handed out and how the registry owns, replaces and deletes its objects. Probe
 * objects count their deletions through a pointer to a local of the test, which shows when the
 * registry lets go of them. The registry is one global shared by the tests, so the fixture
 * destroys it after each one and the next starts without any.
 */
#include "fdisk/ver2/master.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <typeinfo>
#include <vector>

#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/stage.h"
#include "fdisk/ver2/testing/scripted_drivers.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

// An object that reports its deletion.
class Probe : public IdObject {
public:
    Probe(int* deleted) : deleted_(deleted) {}
    Probe(uint32_t id, int* deleted) : IdObject(id), deleted_(deleted) {}
    // The counter must outlive the probe, since the destructor writes to it.
    ~Probe() override { ++*deleted_; }

private:
    int* deleted_;
};

class MasterTest : public ::testing::Test {
protected:
    void TearDown() override { Master::Destroy(); }
};

// Taken while the program starts, before any test has made an object.
const uint32_t idAtStart = IdObject().GetId();

// Holds only while no other static initializer in the program draws an id before idAtStart does.
TEST(IdObject, CountingStartsAtOne) {
    EXPECT_EQ(idAtStart, 1u);
}

TEST(IdObject, ConsecutiveIdsCopiesShareTheirs) {
    IdObject a;
    IdObject b;
    EXPECT_EQ(b.GetId(), a.GetId() + 1);
    EXPECT_NE(a.GetId(), 0u);
    // Copying takes over the id and draws no new one, and equality follows the id.
    IdObject copy = b;
    EXPECT_EQ(copy.GetId(), b.GetId());
    EXPECT_TRUE(copy == b);
    EXPECT_FALSE(copy == a);
    EXPECT_EQ(IdObject(77).GetId(), 77u);
}

TEST(IdObject, ThreadsTakeDistinctIds) {
    constexpr int kThreads = 8;
    constexpr int kEach = 20000;
    std::vector<std::vector<uint32_t>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread fills only its own vector, and the outer vector is not resized meanwhile, so
        // no lock is needed.
        threads.emplace_back([&taken, t] {
            taken[t].reserve(kEach);
            for (int i = 0; i < kEach; ++i) {
                // Both ways of drawing an id are mixed, as they must share one counter: 8 threads
                // with 20000 each give 160000 ids.
                taken[t].push_back(i % 2 == 0 ? IdObject::NewId() : IdObject().GetId());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<uint32_t> all;
    for (const auto& ids : taken) {
        all.insert(all.end(), ids.begin(), ids.end());
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an id was given twice";
    // No id was skipped either: the counter went up once per id.
    EXPECT_EQ(all.back() - all.front() + 1, all.size());
}

TEST_F(MasterTest, CreateReplacesTheWholeModel) {
    EXPECT_EQ(Master::Instance(), nullptr);
    const uint32_t first = Master::Create();
    ASSERT_NE(Master::Instance(), nullptr);
    EXPECT_EQ(Master::Instance()->GetRealStageId(), first);
    EXPECT_NO_THROW((void)dynamic_cast<RealStage&>(GetStage(first)));
    const uint32_t second = Master::Create();
    // The id counter runs on across registries, so the first stage's id cannot turn up again in
    // the second model.
    EXPECT_GT(second, first);
    try {
        (void)Master::Instance()->Get(first);
        FAIL() << "the first model survived";
    } catch (const Master::Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kNoObject);
    }
}

TEST_F(MasterTest, AddReplacesAnObjectWithTheSameId) {
    (void)Master::Create();
    int deleted = 0;
    auto first = std::make_unique<Probe>(&deleted);
    const uint32_t id = first->GetId();
    EXPECT_EQ(Master::Instance()->Add(std::move(first)), id);
    auto second = std::make_unique<Probe>(id, &deleted);
    Probe* secondRaw = second.get();
    Master::Instance()->Add(std::move(second));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(&Master::Instance()->Get(id), secondRaw);
    // A stage lookup of an object that is not a stage is a bad cast, not a model error.
    EXPECT_THROW(GetStage(id), std::bad_cast);
    // Done inside the test rather than left to TearDown: the second probe still points at deleted,
    // which is gone once the body returns.
    Master::Destroy();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(Master::Instance(), nullptr);
}

TEST_F(MasterTest, RemoveReturnsAndGetThrows) {
    (void)Master::Create();
    int deleted = 0;
    const uint32_t id = Master::Instance()->Add(std::make_unique<Probe>(&deleted));
    // Drawn from the counter but given to no object, so it is surely unregistered.
    const uint32_t absent = IdObject::NewId();
    EXPECT_EQ(Master::Instance()->Remove(absent).GetCode(), Codes::kNoObject);
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(Master::Instance()->Remove(id).IsEmpty());
    EXPECT_EQ(deleted, 1);
    EXPECT_THROW(Master::Instance()->Get(id), Master::Error);
}

TEST_F(MasterTest, DestroyWithoutRegistryDoesNothing) {
    Master::Destroy();
    Master::Destroy();
    EXPECT_EQ(Master::Instance(), nullptr);
    // Without a registry the id does not matter; the code equals that of an unknown id.
    try {
        (void)GetStage(1);
        FAIL();
    } catch (const Master::Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kNoObject);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
