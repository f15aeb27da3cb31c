/*
 * Checks the factory's ownership and lookup rules, then the defaults a driver inherits from
 * PSDriver. The fixture tests use the factory of the model's computer and tell driver kinds apart
 * with a visitor. The PSDriver tests need no computer: they use a driver that overrides little, so
 * that what they observe comes from the base class.
 */
#include "fdisk/ver2/driver_factory.h"

#include <gtest/gtest.h>

#include <set>

#include "fdisk/ver2/computer.h"
#include "fdisk/ver2/driver_visitor.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/testing/model_fixture.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

class DriverFactoryTest : public Testing::ModelTest {
protected:
    PSDriverFactory& Factory() { return TheComputer().GetFactory(); }
};

// Names the kind of the driver it visits.
class KindNamer : public PSDriverVisitor {
public:
    // Accept picks the overload for the driver's real class, so the name shows the type behind a
    // PSDriver pointer without a cast.
    void Visit(PSMbrDriver&) override { kind = "mbr"; }
    void Visit(PSLdmDriver&) override { kind = "ldm"; }
    void Visit(PSGptDriver&) override { kind = "gpt"; }
    void Visit(PSRawDriver&) override { kind = "raw"; }
    void Visit(PSAppleDriver&) override { kind = "apple"; }
    void Visit(PSMDDriver&) override { kind = "md"; }
    std::string kind;
};

TEST_F(DriverFactoryTest, CreatesOneDriverPerSchemeInOrder) {
    std::vector<PSDriver*> first = Factory().CreateDrivers();
    std::vector<std::string> kinds;
    for (PSDriver* driver : first) {
        KindNamer namer;
        driver->Accept(namer);
        kinds.push_back(namer.kind);
        EXPECT_EQ(driver->GetVars().Get(Keys::StageID), stageId);
        EXPECT_EQ(driver->GetVars().Get(Keys::ComputerID), computerId);
    }
    // Comparing the whole list checks the number of drivers and their order at once.
    EXPECT_EQ(kinds, (std::vector<std::string>{"mbr", "gpt", "apple", "md", "ldm"}));
    std::vector<PSDriver*> second = Factory().CreateDrivers();
    // A set drops duplicates, so ten ids from two passes of five drivers prove that no id was used
    // twice. The map size checked below shows that the second pass kept the drivers of the first.
    std::set<uint32_t> ids;
    for (PSDriver* d : first)
        ids.insert(d->GetId());
    for (PSDriver* d : second)
        ids.insert(d->GetId());
    EXPECT_EQ(ids.size(), 10u);
    EXPECT_EQ(Factory().GetDrivers().size(), 10u);
}

TEST_F(DriverFactoryTest, RawDriverIsHeldApart) {
    PSRawDriver& raw = Factory().GetRawDriver();
    EXPECT_EQ(&Factory().GetDriver(raw.GetId()), &raw);
    EXPECT_EQ(Factory().GetDrivers().count(raw.GetId()), 0u);
    KindNamer namer;
    raw.Accept(namer);
    EXPECT_EQ(namer.kind, "raw");
    // Cleanup walks only the scheme driver map, so the raw driver must still be found afterwards.
    Factory().Cleanup();
    EXPECT_EQ(&Factory().GetDriver(raw.GetId()), &raw);
    // The id is copied first because Reset destroys the driver that raw refers to.
    const uint32_t oldId = raw.GetId();
    Factory().Reset();
    EXPECT_NE(Factory().GetRawDriver().GetId(), oldId);
}

TEST_F(DriverFactoryTest, CleanupDeletesDriversThatFoundNothing) {
    std::vector<PSDriver*> drivers = Factory().CreateDrivers();
    // Only the id is kept, since Cleanup leaves the pointers in drivers dangling. These drivers
    // have not been through a refresh, and the test expects all of them to be removed.
    const uint32_t gone = drivers[0]->GetId();
    Factory().Cleanup();
    EXPECT_TRUE(Factory().GetDrivers().empty());
    try {
        (void)Factory().GetDriver(gone);
        FAIL();
    } catch (const Error& error) {
        // The code is checked as well as the throw, so an Error raised for another reason does not
        // pass.
        EXPECT_EQ(error.GetCode(), Codes::kNoDriver);
    }
}

// A driver that implements only what every driver must; it records the layered pass.
class MinimalDriver : public PSDriver {
public:
    void Accept(PSDriverVisitor&) override {}
    const PortionMap& GetPortions() const override { return portions; }
    CreateResult CreatePortion(const NamedVars::VarContainer&) override { return {}; }
    [[nodiscard]] Error DeletePortion(const NamedVars::VarContainer&) override { return {}; }
    [[nodiscard]] Error ChangePortion(const NamedVars::VarContainer&) override { return {}; }
    [[nodiscard]] Error Commit() override { return {}; }
    [[nodiscard]] Error ProcessDisks(const PortionMap& raw, const PortionMap& head) override {
        // Keeping the addresses lets a test prove that the caller's own maps arrived here, in the
        // right order, and not copies of them.
        seenRaw = &raw;
        seenHead = &head;
        // The arbitrary code 0x5151 lets a test recognise this very result when it comes back
        // through Refresh.
        return Error(1, 0x5151);
    }
    using PSDriver::ProcessDisks;
    PortionMap portions;
    const PortionMap* seenRaw = nullptr;
    const PortionMap* seenHead = nullptr;
};

// Refresh is not overridden in MinimalDriver, so the base version must pass both maps on and
// return the error of ProcessDisks unchanged.
TEST(PSDriver, BaseRefreshRunsTheLayeredPass) {
    MinimalDriver driver;
    const PortionMap raw, head;
    EXPECT_EQ(driver.Refresh(raw, head).GetCode(), 0x5151u);
    EXPECT_EQ(driver.seenRaw, &raw);
    EXPECT_EQ(driver.seenHead, &head);
}

TEST(PSDriver, BaseOperationsAreNotImplemented) {
    Testing::DriverScript script;
    // The factory's constructor throws when there is no raw maker, so makers have to be installed
    // before it is built.
    Testing::InstallScriptedDrivers(script);
    PSDriverFactory factory(1, 2);
    MinimalDriver driver;
    // Calling through the base type makes all overloads visible; the argument types, DiskMap or
    // PortionMap, then choose between the two forms of Deploy and Remove.
    PSDriver& base = driver;
    const PortionMap portions;
    const DiskMap disks;
    const NamedVars::VarContainer vars;
    const std::pair<const char*, Error> results[] = {
        {"ProcessDisks(disks)", base.ProcessDisks(disks, portions)},
        {"SetDisks", base.SetDisks(portions)},
        {"Deploy(disks)", base.Deploy(factory, disks, portions, vars)},
        {"Deploy(portions)", base.Deploy(factory, portions, portions, vars)},
        {"Remove(disks)", base.Remove(factory, disks, portions, vars)},
        {"Remove(portions)", base.Remove(factory, portions, portions, vars)},
    };
    // Each result carries its name, so a failure tells which operation returned something else.
    for (const auto& [name, error] : results) {
        EXPECT_EQ(error.GetCode(), Codes::kNotImplemented) << name;
    }
    EXPECT_EQ(base.GetLocation(), nullptr);
    EXPECT_FALSE(base.IsModified());
    EXPECT_TRUE(base.GetDisks().empty());
    // Clone reports the same code by throwing, so it cannot join the table of returned errors.
    try {
        (void)base.Clone();
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kNotImplemented);
    }
    // The makers are program-wide, so they are emptied again to keep the scripted ones out of
    // later tests.
    SetDriverMakers({});
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
