/*
 * Tests message dispatch, class records and the record of live objects. A small class chain with
 * hand-written maps covers the named edge cases, where each handler answers its own number so that
 * the result of handle tells which one ran. For random maps, records are built at run time and
 * given to FXRecordObject, and every answer is compared with Model, a plain search without an
 * index. The remaining tests look up records by name, walk the base links and watch what
 * construction and destruction leave behind.
 */
#include "toolkit/core/fx_object.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A chain of three classes with maps that exercise the index: a range of ids that a derived
// entry cuts in two, a range across selector types, two overlapping entries of one map, and a
// class that answers unhandled messages itself.
class FXTestBase : public FXObject {
    // FXDECLARE ends with private:, so the public: after it is required: the map below takes the
    // handlers' addresses from outside the class.
    FXDECLARE(FXTestBase)
public:
    int32_t onRange(FXObject*, FXSelector, void*) { return 1; }
    int32_t onWide(FXObject*, FXSelector, void*) { return 2; }
    int32_t onEarly(FXObject*, FXSelector, void*) { return 3; }
    int32_t onLate(FXObject*, FXSelector, void*) { return 4; }
    int32_t onType(FXObject*, FXSelector, void*) { return 5; }
    // Stores what it was given in the receiver, so a test can check that dispatch passed all three
    // values on.
    int32_t onArgument(FXObject* sender, FXSelector selector, void* argument) {
        seenSender = sender;
        seenSelector = selector;
        seenArgument = argument;
        return 6;
    }
    FXObject* seenSender = nullptr;
    FXSelector seenSelector = 0;
    void* seenArgument = nullptr;
};

// Order matters where entries of one map overlap: the later one wins. For SEL_UPDATE, ids 100 to
// 149 go to onEarly and 150 to 250 to onLate. The raw entry runs from id 10076 of SEL_CHANGED
// through the end of that type and on to id 20076 of the next type value.
const FXMapEntry FXTestBaseMap[] = {
    FXMAPFUNCS(SEL_COMMAND, 10, 20, FXTestBase::onRange),
    {FXSEL(SEL_CHANGED, 10076), FXSEL(SEL_CHANGED + 1, 20076),
     &fxdetail::callHandler<&FXTestBase::onWide>},
    FXMAPFUNCS(SEL_UPDATE, 100, 200, FXTestBase::onEarly),
    FXMAPFUNCS(SEL_UPDATE, 150, 250, FXTestBase::onLate),
    FXMAPTYPE(SEL_TIMEOUT, FXTestBase::onType),
    FXMAPFUNC(SEL_CHORE, 7, FXTestBase::onArgument),
};
FXIMPLEMENT(FXTestBase, FXObject, FXTestBaseMap, ARRAYNUMBER(FXTestBaseMap))

class FXTestMiddle : public FXTestBase {
    FXDECLARE(FXTestMiddle)
public:
    int32_t onFifteen(FXObject*, FXSelector, void*) { return 7; }
};

// Id 15 lies inside the inherited range 10 to 20, so for this class 10 to 14 and 16 to 20 still
// reach onRange while 15 reaches onFifteen. FXTestBase itself must keep answering 1 for 15.
const FXMapEntry FXTestMiddleMap[] = {
    FXMAPFUNC(SEL_COMMAND, 15, FXTestMiddle::onFifteen),
};
FXIMPLEMENT(FXTestMiddle, FXTestBase, FXTestMiddleMap, ARRAYNUMBER(FXTestMiddleMap))

class FXTestDerived : public FXTestMiddle {
    FXDECLARE(FXTestDerived)
public:
    // Answers 99 where FXObject would answer 0, which shows that handle falls back through the
    // virtual call.
    int32_t onDefault(FXObject*, FXSelector, void*) override { return 99; }
    int32_t onTimeoutNine(FXObject*, FXSelector, void*) { return 8; }
};

// Cuts one id out of a range that covers a whole type and comes from two levels up; ids 8 and 10
// still reach onType.
const FXMapEntry FXTestDerivedMap[] = {
    FXMAPFUNC(SEL_TIMEOUT, 9, FXTestDerived::onTimeoutNine),
};
FXIMPLEMENT(FXTestDerived, FXTestMiddle, FXTestDerivedMap, ARRAYNUMBER(FXTestDerivedMap))

// A sibling of the chain with no map of its own.
class FXTestSibling : public FXObject {
    FXDECLARE(FXTestSibling)
};
// A null map is allowed because the count is 0.
FXIMPLEMENT(FXTestSibling, FXObject, nullptr, 0)

namespace {
namespace CORVALEN_UNIT {

TEST(FXObjectDispatch, SelectorsReachTheHandlerOfTheirRange) {
    FXTestBase base;
    FXTestMiddle middle;
    FXTestDerived derived;
    FXObject plain;
    // The expected value is the number of the handler that should run, or the answer of onDefault:
    // 0 from FXObject, 99 from FXTestDerived.
    struct Case {
        const char* what;
        FXObject* receiver;
        FXSelector selector;
        int32_t expected;
    };
    const Case cases[] = {
        {"below every range", &base, FXSEL(SEL_NONE, 0), 0},
        {"below every range, own onDefault", &derived, FXSEL(SEL_NONE, 0), 99},
        {"between two ranges", &base, FXSEL(SEL_COMMAND, 21), 0},
        {"between two ranges, own onDefault", &derived, FXSEL(SEL_COMMAND, 21), 99},
        {"above every range", &base, FXSEL(0xFFFF, 0xFFFF), 0},
        {"range start", &base, FXSEL(SEL_COMMAND, 10), 1},
        {"range end", &base, FXSEL(SEL_COMMAND, 20), 1},
        {"base keeps its own id 15", &base, FXSEL(SEL_COMMAND, 15), 1},
        {"inherited part below the cut", &middle, FXSEL(SEL_COMMAND, 14), 1},
        {"derived entry inside the range", &middle, FXSEL(SEL_COMMAND, 15), 7},
        {"inherited part above the cut", &middle, FXSEL(SEL_COMMAND, 16), 1},
        {"cut inherited two levels down", &derived, FXSEL(SEL_COMMAND, 15), 7},
        {"inherited two levels down", &derived, FXSEL(SEL_COMMAND, 20), 1},
        {"range across types, start", &base, FXSEL(SEL_CHANGED, 10076), 2},
        {"range across types, other type", &base, FXSEL(SEL_CHANGED, 0xFFFF), 2},
        {"range across types, next type", &base, FXSEL(SEL_CHANGED + 1, 5), 2},
        {"range across types, end", &base, FXSEL(SEL_CHANGED + 1, 20076), 2},
        {"range across types, past the end", &base, FXSEL(SEL_CHANGED + 1, 20077), 0},
        {"range across types, before the start", &base, FXSEL(SEL_CHANGED, 10075), 0},
        {"earlier entry outside the overlap", &base, FXSEL(SEL_UPDATE, 149), 3},
        {"later entry takes the overlap", &base, FXSEL(SEL_UPDATE, 150), 4},
        {"later entry past the overlap", &base, FXSEL(SEL_UPDATE, 250), 4},
        {"every id of a type", &base, FXSEL(SEL_TIMEOUT, 0), 5},
        {"every id of a type, last", &base, FXSEL(SEL_TIMEOUT, 0xFFFF), 5},
        {"one id cut out of a type", &derived, FXSEL(SEL_TIMEOUT, 9), 8},
        {"rest of the type inherited", &derived, FXSEL(SEL_TIMEOUT, 8), 5},
        {"FXObject takes nothing", &plain, FXSEL(SEL_COMMAND, 15), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.receiver->handle(nullptr, c.selector, nullptr), c.expected) << c.what;
    }
}

TEST(FXObjectDispatch, HandlerGetsSenderSelectorAndArgument) {
    FXTestDerived receiver;
    FXObject sender;
    int value = 0;
    // The entry belongs to FXTestBase, two levels above the receiver, so callHandler casts to that
    // class and the fields are set in the inherited part.
    EXPECT_EQ(receiver.handle(&sender, FXSEL(SEL_CHORE, 7), &value), 6);
    EXPECT_EQ(receiver.seenSender, &sender);
    EXPECT_EQ(receiver.seenSelector, FXSEL(SEL_CHORE, 7));
    EXPECT_EQ(receiver.seenArgument, &value);
}

// Handlers that answer their own number, for maps made at run time.
template <int N>
int32_t Numbered(FXObject*, FXObject*, FXSelector, void*) {
    return N;
}

template <int... N>
constexpr std::array<FXMapFunc, sizeof...(N)> NumberedHandlers(std::integer_sequence<int, N...>) {
    // The sequence 0 to 11 becomes handlers answering 1 to 12, which leaves 0 free to mean that no
    // entry took the message.
    return {&Numbered<N + 1>...};
}
constexpr auto kHandlers = NumberedHandlers(std::make_integer_sequence<int, 12>());

// An object whose class record is chosen at run time.
class FXRecordObject : public FXObject {
public:
    // Only the pointer is kept, so the record must outlive the object.
    explicit FXRecordObject(const FXMetaClass* record) : record_(record) {}
    // handle asks this virtual method for the record, so any map can be tried without declaring a
    // class for it.
    const FXMetaClass* getMetaClass() const override { return record_; }

private:
    const FXMetaClass* record_;
};

// Turns a handler's address back into the number it answers: kHandlers[0] gives 1.
int32_t HandlerNumber(FXMapFunc handler) {
    for (size_t i = 0; i < kHandlers.size(); ++i) {
        if (kHandlers[i] == handler) {
            return static_cast<int32_t>(i + 1);
        }
    }
    // No handler answers -1, so an unknown address shows up as a mismatch.
    return -1;
}

// The brute-force model: the last entry of the class's own map that holds the selector, else
// the answer of its base, else 0 (onDefault).
int32_t Model(const std::vector<std::vector<FXMapEntry>>& maps, size_t level, FXSelector sel) {
    // The test compares before it decrements, so the unsigned counter does not wrap inside the
    // body: level 2 visits 2, 1 and 0. Going from the class towards its bases lets a derived entry
    // hide an inherited one.
    for (size_t l = level + 1; l-- > 0;) {
        const std::vector<FXMapEntry>& map = maps[l];
        // Searched from the back because a later entry of the same map takes precedence.
        for (size_t i = map.size(); i-- > 0;) {
            if (map[i].lowest <= sel && sel <= map[i].highest) {
                return HandlerNumber(map[i].handler);
            }
        }
    }
    return 0;
}

TEST(FXObjectDispatch, RandomMapsOnThreeLevelsAgreeWithBruteForce) {
    // The fixed seed repeats the same draws on each run, so a trial number in a failure message
    // can be found again.
    std::mt19937 random(20240601);
    // A small space of selectors (types 30 to 33, ids 0 to 15), so that ranges overlap often;
    // some ranges run across types.
    auto pick = [&] { return FXSEL(30 + random() % 4, random() % 16); };
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<std::vector<FXMapEntry>> maps(3);
        for (auto& map : maps) {
            // Between 0 and 5 entries, so empty maps also occur at each level.
            const size_t entries = random() % 6;
            for (size_t e = 0; e < entries; ++e) {
                FXSelector lo = pick();
                // About one draw in three makes a range of a single selector, the kind that cuts a
                // wider one in two.
                FXSelector hi = random() % 3 == 0 ? lo : pick();
                // An entry needs its lower bound first, and the two picks come in either order.
                if (hi < lo) {
                    std::swap(lo, hi);
                }
                map.push_back({lo, hi, kHandlers[random() % kHandlers.size()]});
            }
        }
        const std::string prefix = "FXRandom" + std::to_string(trial);
        // The records have plain pointer fields for name and map, so the strings and vectors are
        // declared first and outlive them. The maps are also complete by now; adding entries later
        // could move their storage.
        const std::string names[3] = {prefix + "A", prefix + "B", prefix + "C"};
        // The length passed includes the terminating NUL: FXRandom0A has 10 characters and gives
        // 11. Declaring the base first means the derived records are destroyed before it.
        FXMetaClass a(names[0].c_str(), names[0].size() + 1, nullptr, &FXObject::metaClass,
                      maps[0].data(), maps[0].size());
        FXMetaClass b(names[1].c_str(), names[1].size() + 1, nullptr, &a, maps[1].data(),
                      maps[1].size());
        FXMetaClass c(names[2].c_str(), names[2].size() + 1, nullptr, &b, maps[2].data(),
                      maps[2].size());
        const FXMetaClass* records[3] = {&a, &b, &c};
        // Dispatch to the most derived class first on odd trials, so that the index of a base
        // is built both by its own first message and by a derived class's.
        for (size_t k = 0; k < 3; ++k) {
            const size_t level = trial % 2 == 1 ? 2 - k : k;
            FXRecordObject object(records[level]);
            // Goes one type beyond the picked ones on both sides and one id past the highest, so
            // selectors just outside the ranges are asked too: 6 types times 17 ids, 102 messages
            // per level.
            for (uint32_t type = 29; type <= 34; ++type) {
                for (uint32_t id = 0; id <= 16; ++id) {
                    const FXSelector sel = FXSEL(type, id);
                    ASSERT_EQ(object.handle(nullptr, sel, nullptr), Model(maps, level, sel))
                        << "trial " << trial << " level " << level << " type " << type << " id "
                        << id;
                }
            }
        }
    }
}

TEST(FXObjectDispatch, FirstMessagesFromSeveralThreadsBuildOneIndex) {
    // The second entry cuts id 3 out of 1 to 5, so a finished index answers 2 for id 3 and 1 for
    // id 4.
    const FXMapEntry map[] = {{FXSEL(33, 1), FXSEL(33, 5), kHandlers[0]},
                              {FXSEL(33, 3), FXSEL(33, 3), kHandlers[1]}};
    FXMetaClass base("FXThreadedBase", sizeof("FXThreadedBase"), nullptr, &FXObject::metaClass, map,
                     2);
    // With no entries of its own, this record can answer only from its base's map.
    FXMetaClass derived("FXThreadedDerived", sizeof("FXThreadedDerived"), nullptr, &base, nullptr,
                        0);
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop changes it while the threads run; the other
        // variables are shared by reference.
        threads.emplace_back([&, t] {
            // Three threads use each record. The object is made before the thread reports ready,
            // so that work does not spread out the first messages.
            FXRecordObject object(t % 2 == 0 ? &base : &derived);
            ++ready;
            // Spins until all six threads have arrived, which brings their first messages close
            // together, when the index is not built yet.
            while (ready.load() < 6) {
            }
            if (object.handle(nullptr, FXSEL(33, 3), nullptr) != 2 ||
                object.handle(nullptr, FXSEL(33, 4), nullptr) != 1) {
                ++wrong;
            }
        });
    }
    // All threads must end before the records they use go out of scope and before the count is
    // read.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(FXMetaClass, RecordsAreFoundByName) {
    EXPECT_EQ(FXMetaClass::getMetaClassFromName("FXObject"), &FXObject::metaClass);
    EXPECT_EQ(FXMetaClass::getMetaClassFromName("FXTestMiddle"), &FXTestMiddle::metaClass);
    EXPECT_EQ(FXMetaClass::getMetaClassFromName("FXNoSuchClass"), nullptr);
    // One character short here and one too many below: a lookup that compared just a prefix could
    // wrongly find FXTestMiddle.
    EXPECT_EQ(FXMetaClass::getMetaClassFromName("FXTestMiddl"), nullptr);
    EXPECT_EQ(FXMetaClass::getMetaClassFromName("FXTestMiddleX"), nullptr);
    EXPECT_EQ(FXMetaClass::getMetaClassFromName(""), nullptr);
    EXPECT_EQ(FXMetaClass::getMetaClassFromName(nullptr), nullptr);
}

TEST(FXMetaClass, RecordHoldsNameBaseAndManufacture) {
    const FXMetaClass& record = FXTestDerived::metaClass;
    EXPECT_STREQ(record.getClassName(), "FXTestDerived");
    // Thirteen characters and the terminating NUL.
    EXPECT_EQ(record.getClassNameLength(), 14u);
    EXPECT_EQ(FXObject::metaClass.getClassNameLength(), 9u);
    EXPECT_EQ(record.getBaseClass(), &FXTestMiddle::metaClass);
    EXPECT_EQ(FXObject::metaClass.getBaseClass(), nullptr);
    // The caller owns the new object; the virtual destructor lets it be deleted through the
    // FXObject pointer.
    std::unique_ptr<FXObject> made(record.makeInstance());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getMetaClass(), &FXTestDerived::metaClass);
    EXPECT_STREQ(made->getClassName(), "FXTestDerived");
    std::unique_ptr<FXObject> plain(FXObject::metaClass.makeInstance());
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->getClassName(), "FXObject");
}

// Membership follows the base links upwards and compares record addresses, so a sibling and a
// derived class both answer false.
TEST(FXObject, IsMemberOfEveryBaseUpToFXObject) {
    FXTestDerived derived;
    EXPECT_TRUE(derived.isMemberOf(&FXTestDerived::metaClass));
    EXPECT_TRUE(derived.isMemberOf(&FXTestMiddle::metaClass));
    EXPECT_TRUE(derived.isMemberOf(&FXTestBase::metaClass));
    EXPECT_TRUE(derived.isMemberOf(&FXObject::metaClass));
    EXPECT_FALSE(derived.isMemberOf(&FXTestSibling::metaClass));
    FXTestBase base;
    EXPECT_FALSE(base.isMemberOf(&FXTestMiddle::metaClass));
    FXObject plain;
    EXPECT_TRUE(plain.isMemberOf(&FXObject::metaClass));
    EXPECT_FALSE(plain.isMemberOf(&FXTestBase::metaClass));
}

TEST(FXObject, DestructorLeavesAllOnesInTheFirstWord) {
    // A local buffer, unlike freed heap storage, can still be read after the destructor has run;
    // alignas makes it fit for the object.
    alignas(FXTestDerived) unsigned char storage[sizeof(FXTestDerived)];
    auto* object = new (storage) FXTestDerived;
    uintptr_t first = 0;
    std::memcpy(&first, storage, sizeof first);
    // The live object has its table reference here, so all ones found later must come from
    // destruction.
    EXPECT_NE(first, ~uintptr_t{0});
    // Called directly because placement new allocated nothing to delete. The FXObject destructor
    // runs last in the chain, so its mark is not overwritten by a derived destructor.
    object->~FXTestDerived();
    std::memcpy(&first, storage, sizeof first);
    // The check build's vptr sanitizer clears the word itself after the last destructor.
    EXPECT_TRUE(first == ~uintptr_t{0} || first == 0) << std::hex << first;
}

TEST(FXObject, LiveRecordTellsDestroyedObjectsWithoutReadingThem) {
    auto* object = new FXTestBase;
    // Keeps the address for the question asked after the delete.
    const FXObject* kept = object;
    EXPECT_TRUE(FXObject::isLive(kept));
    // The copy constructor has to enter the new object itself; otherwise a copy would count as
    // destroyed from the start.
    FXTestBase copy(*object);
    EXPECT_TRUE(FXObject::isLive(&copy));
    delete object;
    // The storage is freed: AddressSanitizer would report any read of it.
    EXPECT_FALSE(FXObject::isLive(kept));
    // Destroying the original removes one address and leaves the copy's entry alone.
    EXPECT_TRUE(FXObject::isLive(&copy));
    EXPECT_FALSE(FXObject::isLive(nullptr));
    alignas(FXObject) unsigned char storage[sizeof(FXObject)];
    // The record goes by construction, not by allocation, so an object placed in a local buffer
    // counts as live too.
    auto* placed = new (storage) FXObject;
    EXPECT_TRUE(FXObject::isLive(placed));
    placed->~FXObject();
    // The buffer still exists, yet the answer is false, because the destructor removed the
    // address.
    EXPECT_FALSE(FXObject::isLive(reinterpret_cast<FXObject*>(storage)));
}

}  // namespace CORVALEN_UNIT
}  // namespace
