// The Add New Disk wizard run from the start page's link and driven by input events only (keys
// typed on the console, clicks of the scripted mouse), over two image disks: an NTFS primary
// and a FAT32 logical drive created on an empty disk with typed sizes and labels and committed,
// then read back with sfdisk, blkid, ntfslabel and the file-system checkers; a disk that holds
// partitions kept (Next stays disabled) or cleared and laid out anew; the box unchecked on the
// first cycle leading to "cannot be performed", whose Finish commits nothing; Cancel on the
// way leaving both images as they were with nothing pending; and a new disk whose GPT is read
// from its backup, which the destination page says.
#include "app/wizards/fxq_add_disk_wizard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/spinners/fxq_spinner_da.h"
#include "app/wizards/testing/wizard_checks.h"
#include "app/wizards/testing/wizard_on_screen.h"
#include "common/catalog/message_catalog.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "platform/power.h"
#include "tests/support/tools.h"
#include "toolkit/testing/layout_check.h"
#include "toolkit/widgets/fx_text_field.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/wizard/fxq_wizard_dialog.h"
#include "widgetlib/wizard/fxq_wizard_items.h"

namespace {
namespace CORVALEN_UNIT {

using AppTesting::Alt;
using AppTesting::Blkid;
using AppTesting::Extract;
using AppTesting::NextEnabled;
using AppTesting::Typed;
using AppTesting::WizardOnScreen;
using DaProcessorTesting::ImageDisk;

constexpr int32_t kStartPageAddDisk = 2;

// Disk 1 holds a FAT16 partition (the machine's disk); disk 2 is the new one.
std::vector<ImageDisk> Disks(const std::string& newDiskScript) {
    ImageDisk first;
    first.script = "label: dos\nstart=2048, size=8192, type=6\n";
    first.bytes = 16ull << 20;
    ImageDisk second;
    second.script = newDiskScript;
    second.bytes = 96ull << 20;
    second.bios = 0x81;
    second.target = 1;
    return {first, second};
}

std::string Sh(const std::string& command) {
    return DaTesting::Run(command + " 2>&1");
}

// From the start page through the welcome page to the destination page.
void OpenToDestination(WizardOnScreen& f) {
    f.ClickStartPageLink(kStartPageAddDisk);
    f.WaitForStep(0);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQAddDiskWizard::STEP_DESTINATION);
}

// One new partition from page 1 to page 1 again: file system and kind clicked, the size typed
// (empty: the proposal kept), the label typed on the label page.
void CreatePartition(WizardOnScreen& f, const std::string& fileSystem, const std::string& kind,
                     const std::string& size, const std::vector<uint8_t>& label,
                     const std::string& shown) {
    AppTesting::CreatePartition(f, FXQAddDiskWizard::STEP_NEW_PARTITION, fileSystem, kind, size,
                                label, shown);
}

const char kCreateBox[] = "Create new partition in unallocated space";

// The box unchecked on page 1 (unless the layout left no room, which clears and disables it),
// then Proceed on the summary: the commit, after which the wizard is gone.
void Proceed(WizardOnScreen& f, bool roomLeft = true) {
    if (roomLeft)
        f.ClickCaption(kCreateBox);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQAddDiskWizard::STEP_SUMMARY);
    f.Keys(Alt('p'));
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
}

struct WizardTest : ::testing::Test {
    void SetUp() override { FXQInstallAddDiskWizard(); }
};

// An empty disk laid out as an NTFS primary labelled "Données" and a FAT32 logical drive whose
// typed label is longer than FAT allows, both sizes typed (48 MB: FAT32 needs more than 32 MB).
TEST_F(WizardTest, AnNtfsPrimaryAndAFat32LogicalOnAnEmptyDisk) {
    for (const char* tool : {"sfdisk", "blkid", "ntfslabel", "ntfsfix", "fsck.fat"}) {
        CORVALEN_REQUIRE_TOOL(tool);
    }
    WizardOnScreen f(Disks("label: dos\n"));
    f.UseDeadKeys();
    OpenToDestination(f);
    f.Check([&] { EXPECT_TRUE(NextEnabled(f)); });
    f.Keys(Alt('n'));
    // "Données": the acute accent is a dead key on the apostrophe.
    CreatePartition(f, "NTFS", "Primary partition", "20 MB", Typed("Donn'ees"),
                    "Donn\xE9"
                    "es");
    f.Check([&] { EXPECT_GT(WizardOnScreen::PendingCount(), 0); });
    CreatePartition(f, "FAT32", "Logical drive", "48 MB", Typed("LONGLABEL12345"), "LONGLABEL12");
    Proceed(f);
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.StepsShown(),
              (std::vector<int32_t>{0, 4, 7, 8, 9, 10, 11, 12, 7, 8, 9, 10, 11, 12, 7, 1}));
    EXPECT_EQ(f.BoxTexts(),
              std::vector<std::string>{WidgetlibTesting::Narrow(FXString(catalog_message(2356)))});
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);

    const std::string image = f.computer.Image(2);
    EXPECT_TRUE(DaTesting::SfdiskVerifies(image)) << Sh("sfdisk -V " + image);
    const std::vector<DaTesting::OracleEntry> entries = DaTesting::SfdiskEntries(image);
    // The data partitions: the NTFS primary and the FAT32 logical drive (the extended
    // partition holding it is checked in sfdisk's dump).
    ASSERT_EQ(entries.size(), 2u) << Sh("sfdisk -d " + image);
    const uint64_t cylinder = DaTesting::SfdiskCylinder(image);
    ASSERT_GT(cylinder, 0u);
    const std::string dump = DaTesting::Run("sfdisk -d " + image);
    EXPECT_TRUE(dump.find("type=5") != std::string::npos ||
                dump.find("type=f") != std::string::npos)
        << dump;
    // The typed sizes rounded up to whole cylinders (the logical drive's size from its own
    // start, one track in).
    EXPECT_EQ(entries[0].number, 1u);
    EXPECT_EQ(entries[0].type, 0x07u);
    EXPECT_EQ(entries[1].number, 5u);
    EXPECT_TRUE(entries[1].type == 0x0Bu || entries[1].type == 0x0Cu) << entries[1];
    const uint64_t mb = 2048;
    EXPECT_GE(entries[0].size, 20 * mb);
    EXPECT_EQ((entries[0].start + entries[0].size) % cylinder, 0u) << entries[0];
    EXPECT_LT(entries[0].size, 20 * mb + cylinder);
    EXPECT_GE(entries[1].size, 48 * mb);
    EXPECT_LT(entries[1].size, 48 * mb + cylinder);
    EXPECT_EQ((entries[1].start + entries[1].size) % cylinder, 0u) << entries[1];

    const std::string ntfs = Extract(f, 2, entries[0], "ntfs.part");
    const std::string fat = Extract(f, 2, entries[1], "fat.part");
    std::map<std::string, std::string> ntfsId = Blkid(ntfs);
    EXPECT_EQ(ntfsId["TYPE"], "ntfs");
    // blkid's export form escapes bytes above 127: the label read as a plain value.
    EXPECT_EQ(DaTesting::Run("blkid -p -o value -s LABEL " + ntfs),
              "Donn\xC3\xA9"
              "es\n");
    EXPECT_EQ(DaTesting::Run("ntfslabel -f " + ntfs + " 2>/dev/null"),
              "Donn\xC3\xA9"
              "es\n");
    EXPECT_EQ(std::system(("ntfsfix -n " + ntfs + " >/dev/null 2>&1").c_str()), 0)
        << Sh("ntfsfix -n " + ntfs);
    std::map<std::string, std::string> fatId = Blkid(fat);
    EXPECT_EQ(fatId["TYPE"], "vfat");
    // The FAT label holds 11 characters: the typed text is cut to them.
    EXPECT_EQ(fatId["LABEL"], "LONGLABEL12");
    EXPECT_EQ(std::system(("fsck.fat -n " + fat + " >/dev/null 2>&1").c_str()), 0)
        << Sh("fsck.fat -n " + fat);
    EXPECT_TRUE(f.power.Actions().empty());
}

// A new disk that holds partitions: keeping them leaves Next disabled and Next does nothing;
// deleting them enables it and is pending on page 1; Back to the non-empty page undoes the
// deletion; Cancel after the deletion leaves both images as they were with nothing pending.
TEST_F(WizardTest, APartitionedDiskKeptBlocksNextAndItsDeletionIsUndoneByBackAndCancel) {
    WizardOnScreen f(Disks("label: dos\nstart=2048, size=40960, type=83\n"));
    f.KeepCopies();
    OpenToDestination(f);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQAddDiskWizard::STEP_NONEMPTY);
    f.Check([&] { EXPECT_FALSE(NextEnabled(f)); });
    f.Keys(Alt('n'));
    f.Check([&] {
        EXPECT_EQ(f.Wizard()->getCurrent(), FXQAddDiskWizard::STEP_NONEMPTY);
        EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    });
    f.ClickCaption("Delete partitions on the destination hard disk");
    // Next follows the choice in the page's next update pass, which may come after the idle
    // moment right behind the click.
    f.WaitFor("Next enabled by the deletion", [&] { return NextEnabled(f); });
    f.Keys(Alt('n'));
    f.WaitForStep(FXQAddDiskWizard::STEP_NEW_PARTITION);
    f.Check([&] { EXPECT_GT(WizardOnScreen::PendingCount(), 0); });
    f.Keys(Alt('b'));
    f.WaitForStep(FXQAddDiskWizard::STEP_NONEMPTY);
    f.Check([&] { EXPECT_EQ(WizardOnScreen::PendingCount(), 0); });
    f.Keys(Alt('n'));
    f.WaitForStep(FXQAddDiskWizard::STEP_NEW_PARTITION);
    f.Check([&] { EXPECT_GT(WizardOnScreen::PendingCount(), 0); });
    f.Keys(Alt('c'));
    f.WaitFor("the wizard closed", [&] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 5, 7, 5, 7}));
    // The journal: empty until the deletion, which Back undoes.
    const std::vector<int32_t>& pending = f.PendingAtSteps();
    ASSERT_EQ(pending.size(), 6u);
    EXPECT_EQ(pending[0] + pending[1] + pending[2] + pending[4], 0);
    EXPECT_GT(pending[3], 0);
    EXPECT_EQ(pending[5], pending[3]);
    EXPECT_TRUE(f.BoxTexts().empty());
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    EXPECT_TRUE(f.SameAsCopy(2));
}

// The new disk holds a GPT made by sgdisk whose primary header's checksum is broken: the
// destination page tells that disk 2's table is read from its backup copy and which check the
// primary failed, and names no other disk. Cancel leaves the image as it was, and sgdisk -v says
// of it what it said before.
TEST_F(WizardTest, TheDestinationPageTellsOfAGptReadFromItsBackup) {
    CORVALEN_REQUIRE_TOOL("sgdisk");
    std::vector<ImageDisk> disks = Disks("label: dos\n");
    disks[1].fill = [](const TestSupport::Sandbox&, const std::string& image) {
        // sgdisk puts no GPT over a valid MBR: the one written before goes first. The header's
        // checksum is its byte 16, in sector 1.
        Sh("sgdisk -Z " + image + " >/dev/null; sgdisk -o -n 1:2048:+16M -t 1:8300 " + image +
           " >/dev/null; printf '\\377' | dd of=" + image +
           " bs=1 seek=528 count=1 conv=notrunc status=none");
    };
    WizardOnScreen f(disks);
    f.KeepCopies();
    const std::string image = f.computer.Image(2);
    const std::string verify = "sgdisk -v " + image + " 2>&1 || true";
    const std::string verified = Sh(verify);
    ASSERT_NE(verified.find("Invalid CRC on main header"), std::string::npos) << verified;
    OpenToDestination(f);
    f.Check([&f] {
        auto* w = dynamic_cast<FXQAddDiskWizard*>(f.Wizard());
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->diskWarningNote, nullptr);
        const std::string note = WidgetlibTesting::Narrow(w->diskWarningNote->getText());
        EXPECT_EQ(note,
                  "Disk 2: the primary GPT header or its partition array is damaged; the backup "
                  "copy is in use and the primary copy is rewritten at the next change (GPT "
                  "header checksum wrong).");
        ASSERT_NE(w->diskWarningItem->container(), nullptr);
        EXPECT_TRUE(w->diskWarningItem->container()->shown());
    });
    // Laid out with the note: nothing over anything else, no text clipped.
    f.Check([&f] {
        EXPECT_EQ(ToolkitTesting::LayoutFaults(f.Wizard()), std::vector<std::string>{});
        if (const char* keep = std::getenv("CORVALEN_KEEP_DIR"))
            (void)f.display.framebuffer.WritePng(std::string(keep) + "/gpt_backup_note.png");
    });
    f.Keys(Alt('c'));
    f.WaitFor("the wizard closed", [&] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    EXPECT_TRUE(f.SameAsCopy(2));
    EXPECT_EQ(Sh(verify), verified);
}

// Back from the destination page to the welcome page discards what was opened, and Next opens
// the disks again; Cancel there leaves the images as they were.
TEST_F(WizardTest, BackToTheWelcomePageAndForwardAgain) {
    WizardOnScreen f(Disks("label: dos\n"));
    f.KeepCopies();
    OpenToDestination(f);
    f.Keys(Alt('b'));
    f.WaitForStep(0);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQAddDiskWizard::STEP_DESTINATION);
    f.Check([&] {
        EXPECT_TRUE(NextEnabled(f));
        EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    });
    f.Keys(Alt('c'));
    f.WaitFor("the wizard closed", [&] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 0, 4}));
    EXPECT_TRUE(f.SameAsCopy(2));
}

// A disk with a partition whose deletion is chosen: the new FAT32 primary replaces it.
TEST_F(WizardTest, DeletedPartitionsAreReplacedByTheNewLayout) {
    for (const char* tool : {"sfdisk", "blkid", "fsck.fat"}) {
        CORVALEN_REQUIRE_TOOL(tool);
    }
    WizardOnScreen f(Disks("label: dos\nstart=2048, size=40960, type=83\n"));
    OpenToDestination(f);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQAddDiskWizard::STEP_NONEMPTY);
    f.ClickCaption("Delete partitions on the destination hard disk");
    f.Keys(Alt('n'));
    // The proposed size takes the whole disk: no room is left for another partition.
    CreatePartition(f, "FAT32", "Primary partition", "", Typed("NEW"), "NEW");
    Proceed(f, false);
    f.Run();
    const std::string image = f.computer.Image(2);
    const std::vector<DaTesting::OracleEntry> entries = DaTesting::SfdiskEntries(image);
    ASSERT_EQ(entries.size(), 1u) << Sh("sfdisk -d " + image);
    EXPECT_TRUE(entries[0].type == 0x0Bu || entries[0].type == 0x0Cu) << entries[0];
    const std::string fat = Extract(f, 2, entries[0], "fat.part");
    EXPECT_EQ(Blkid(fat)["LABEL"], "NEW");
    EXPECT_EQ(std::system(("fsck.fat -n " + fat + " >/dev/null 2>&1").c_str()), 0)
        << Sh("fsck.fat -n " + fat);
}

// The box unchecked on the first cycle with nothing pending: "cannot be performed", whose
// Finish closes the wizard without a commit.
TEST_F(WizardTest, NothingToDoEndsOnCannotBePerformedWithoutACommit) {
    WizardOnScreen f(Disks("label: dos\n"));
    f.KeepCopies();
    OpenToDestination(f);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQAddDiskWizard::STEP_NEW_PARTITION);
    f.ClickCaption(kCreateBox);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQAddDiskWizard::STEP_CANNOT);
    f.Keys(Alt('f'));
    f.WaitFor("the wizard closed", [&] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 7, 3}));
    EXPECT_TRUE(f.BoxTexts().empty());
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(2));
}

// Cancel on the file-system page (the create edit open) and on page 1 after a partition was
// laid out: both images stay as they were and nothing is pending.
class CancelInSequence : public WizardTest, public ::testing::WithParamInterface<int32_t> {};

// One process per case: the fixture runs once.
TEST_P(CancelInSequence, LeavesTheImagesAsTheyWere) {
    const int32_t cancelAt = GetParam();
    WizardOnScreen f(Disks("label: dos\n"));
    f.KeepCopies();
    OpenToDestination(f);
    f.Keys(Alt('n'));
    if (cancelAt == FXQAddDiskWizard::STEP_FILE_SYSTEM) {
        f.WaitForStep(FXQAddDiskWizard::STEP_NEW_PARTITION);
        f.Keys(Alt('n'));
        f.WaitForStep(FXQAddDiskWizard::STEP_FREE_SPACE);
        f.Keys(Alt('n'));
        f.WaitForStep(FXQAddDiskWizard::STEP_FILE_SYSTEM);
    } else {
        CreatePartition(f, "FAT32", "Primary partition", "", Typed("X"), "X");
        f.Check([&] { EXPECT_GT(WizardOnScreen::PendingCount(), 0); });
    }
    f.Keys(Alt('c'));
    f.WaitFor("the wizard closed", [&] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_TRUE(f.BoxTexts().empty());
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    EXPECT_TRUE(f.SameAsCopy(2));
}

INSTANTIATE_TEST_SUITE_P(Steps, CancelInSequence,
                         ::testing::Values(FXQAddDiskWizard::STEP_FILE_SYSTEM,
                                           FXQAddDiskWizard::STEP_NEW_PARTITION));

// The application's restart goes through the platform's power seam: recorded here, never
// carried out.
TEST(QuelmarAppReboot, GoesThroughThePowerSeam) {
    Platform::PowerRecorder recorder;
    const Platform::ScopedPowerSeam seam(recorder);
    WidgetlibTesting::TestApp app;
    app.reboot();
    EXPECT_EQ(recorder.Actions(),
              std::vector<Platform::PowerAction>{Platform::PowerAction::kReboot});
    EXPECT_TRUE(recorder.EndStatuses().empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The size page's spinner of a layer value (the limits are read-only: found enabled or not).
int64_t SpinnerValue(WizardOnScreen& f, uint32_t getId) {
    int64_t value = -1;
    std::function<bool(FXWindow*)> walk = [&](FXWindow* w) {
        if (auto* spinner = dynamic_cast<FXQSpinnerDA*>(w);
            spinner != nullptr && w->shown() && spinner->getGetId() == getId &&
            dynamic_cast<FXQSpinnerDAFreeBefore*>(w) == nullptr &&
            dynamic_cast<FXQSpinnerDAFreeAfter*>(w) == nullptr) {
            value = spinner->getValue();
            return true;
        }
        for (FXWindow* c = w->getFirst(); c != nullptr; c = c->getNext()) {
            if (walk(c))
                return true;
        }
        return false;
    };
    if (f.Wizard() != nullptr)
        (void)walk(f.Wizard());
    return value;
}

// Two partitions labelled as a user types them (the field has the keyboard when the page shows
// and starts empty on the second cycle): "DATA" on an ext2 primary, "BACKUP" on a FAT32 logical
// drive whose typed size lies just above its smallest one; the logical drive's size stays
// within the smallest and largest sizes shown beside it, on the page and on disk.
TEST_F(WizardTest, EachPartitionGetsTheLabelTypedForItAndALogicalSizeStaysInItsLimits) {
    for (const char* tool : {"sfdisk", "e2label", "fatlabel", "e2fsck", "fsck.fat"}) {
        CORVALEN_REQUIRE_TOOL(tool);
    }
    WizardOnScreen f(Disks("label: dos\n"));
    OpenToDestination(f);
    f.Keys(Alt('n'));
    CreatePartition(f, "Linux Ext2", "Primary partition", "20 MB", Typed("DATA"), "DATA");
    // The second cycle by hand, to look at the size page of the logical drive.
    const int32_t first = FXQAddDiskWizard::STEP_NEW_PARTITION;
    f.Keys(Alt('n'));
    f.WaitForStep(first + 1);
    f.Keys(Alt('n'));
    f.WaitForStep(first + 2);
    f.ClickCaption("FAT32");
    f.Keys(Alt('n'));
    f.WaitForStep(first + 3);
    f.ClickCaption("Logical drive");
    f.Keys(Alt('n'));
    f.WaitForStep(first + 4);
    int64_t smallest = 0;
    int64_t largest = 0;
    int64_t proposed = 0;
    f.Check([&] {
        smallest = SpinnerValue(f, da::DA_OP_MIN_SIZE);
        largest = SpinnerValue(f, da::DA_OP_MAX_SIZE);
        proposed = SpinnerValue(f, da::DA_OP_FIT_SIZE);
        EXPECT_GT(smallest, 0);
        EXPECT_GE(proposed, smallest);
        EXPECT_LE(proposed, largest);
    });
    // A size below the smallest one FAT32 needs here is raised to it.
    f.TypeSize("10 MB");
    f.WaitFor("the typed size taken",
              [&] { return SpinnerValue(f, da::DA_OP_FIT_SIZE) != proposed; });
    f.Check([&] {
        const int64_t size = SpinnerValue(f, da::DA_OP_FIT_SIZE);
        EXPECT_EQ(size, smallest) << "largest " << largest;
    });
    f.Keys(Alt('n'));
    f.WaitForStep(first + 5);
    f.Keys(Typed("BACKUP"));
    f.WaitFor("the label BACKUP", [&f] {
        auto* field = dynamic_cast<FXTextField*>(AppTesting::FirstTextField(f));
        return field != nullptr && WidgetlibTesting::Narrow(field->getText()) == "BACKUP";
    });
    f.Keys(Alt('n'));
    f.WaitForStep(first);
    Proceed(f);
    f.Run();
    EXPECT_TRUE(f.failures.empty());

    const std::string image = f.computer.Image(2);
    const std::vector<DaTesting::OracleEntry> entries = DaTesting::SfdiskEntries(image);
    ASSERT_EQ(entries.size(), 2u) << Sh("sfdisk -d " + image);
    EXPECT_EQ(entries[1].number, 5u);
    EXPECT_GE(static_cast<int64_t>(entries[1].size) * 512, smallest);
    const std::string ext2 = Extract(f, 2, entries[0], "ext2.part");
    const std::string fat = Extract(f, 2, entries[1], "fat.part");
    EXPECT_EQ(DaTesting::Run("e2label " + ext2), "DATA\n");
    EXPECT_EQ(DaTesting::Run("fatlabel " + fat + " 2>/dev/null"), "BACKUP\n");
    EXPECT_EQ(std::system(("e2fsck -fn " + ext2 + " >/dev/null 2>&1").c_str()), 0)
        << Sh("e2fsck -fn " + ext2);
    EXPECT_EQ(std::system(("fsck.fat -n " + fat + " >/dev/null 2>&1").c_str()), 0)
        << Sh("fsck.fat -n " + fat);
}

}  // namespace CORVALEN_UNIT
}  // namespace
