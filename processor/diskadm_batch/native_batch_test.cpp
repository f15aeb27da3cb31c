// The native batch and the operation state text under it, over the layer's two sfdisk image
// disks: a plan written, the layer rescanned, read back and executed; crafted texts for every
// result the reader gives; the 809 report of a refused text; and the text's name tables and
// letter coding.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/diskadm_batch/native_batch.h"
#include "processor/diskadm_batch/testing/batch_plans.h"
#include "processor/testing/trace_recorder.h"
#include "products/oss/state/da_state_coding.h"
#include "products/oss/state/da_state_names.h"
#include "products/oss/state/da_state_text.h"

namespace DaProcessor {
namespace {
namespace CORVALEN_UNIT {

using DaProcessorTesting::MakePlan;

using Journal = std::vector<std::pair<uint32_t, uint64_t>>;

Journal CurrentJournal() {
    Journal out;
    for (da_journal_entry* e = da_journal_first(); e != nullptr; e = e->next)
        out.emplace_back(e->command, e->argument);
    return out;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(NativeBatch, SavedPlanReadBackGivesTheSameJournalAndExecutesAsThePlan) {
    Fdisk::Testing::ContentStandIn content;
    DaTesting::CommandImages images(kDaInitReal);
    MakePlan(images);
    const Journal planned = CurrentJournal();
    ASSERT_FALSE(planned.empty());

    DaNativeBatchImpl batch;
    ASSERT_TRUE(batch.Save());
    EXPECT_EQ(da_journal_length(), 0u) << "the plan lives on only in the text";
    std::string text;
    ASSERT_TRUE(batch.GetText(text));
    EXPECT_EQ(text.rfind("[state]\nversion 1\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n[commands]\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 7), "commit\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);

    ASSERT_TRUE(batch.Apply()) << text;
    EXPECT_EQ(CurrentJournal(), planned) << text;
    // The batch keeps its text: applied again after a rescan it gives the same journal.
    da_rescan();
    ASSERT_TRUE(batch.Apply());
    EXPECT_EQ(CurrentJournal(), planned);

    ASSERT_TRUE(batch.RunPending());
    EXPECT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
    const std::vector<DaTesting::OracleEntry> replayed = DaTesting::SfdiskEntries(images.Image(1));
    const std::vector<DaTesting::OracleEntry> untouched = DaTesting::SfdiskEntries(images.Image(2));
    const std::string replayedBytes = Bytes(images.Image(1));
    const std::string untouchedBytes = Bytes(images.Image(2));
    images.~CommandImages();
    new (&images) DaTesting::CommandImages(kDaInitReal);
    MakePlan(images);
    da_execute(nullptr);
    EXPECT_EQ(replayed, DaTesting::SfdiskEntries(images.Image(1))) << "as the plan run directly";
    EXPECT_EQ(untouched, DaTesting::SfdiskEntries(images.Image(2)));
    EXPECT_EQ(replayed[1].type, 0x83u);
    // Byte for byte (what cmp compares): the same images from the same scripts.
    EXPECT_TRUE(Bytes(images.Image(1)) == replayedBytes);
    EXPECT_TRUE(Bytes(images.Image(2)) == untouchedBytes);
}

TEST(NativeBatch, CrLfAndEqualsSignsReadLikeTheWrittenText) {
    Fdisk::Testing::ContentStandIn content;
    DaTesting::CommandImages images(kDaInitReal);
    MakePlan(images);
    const Journal planned = CurrentJournal();
    std::string text;
    ASSERT_EQ(da_write_state(text, false), 0);
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const size_t version = crlf.find("version 1");
    crlf[version + 7] = '=';
    Common::Error error;
    ASSERT_EQ(da_read_state(crlf.c_str(), error), 0) << crlf;
    EXPECT_EQ(CurrentJournal(), planned);
}

TEST(NativeBatch, KeepLeavesTheJournalRedone) {
    Fdisk::Testing::ContentStandIn content;
    DaTesting::CommandImages images(kDaInitReal);
    MakePlan(images);
    const Journal planned = CurrentJournal();
    std::string text;
    ASSERT_EQ(da_write_state(text, true), 0);
    EXPECT_EQ(CurrentJournal(), planned);
    EXPECT_EQ(da_journal_undo_position(), nullptr);
}

// Texts made from a real one by replacing a piece of it.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(NativeBatch, CraftedTextsGiveTheirResults) {
    Fdisk::Testing::ContentStandIn content;
    DaTesting::CommandImages images(kDaInitReal);
    std::string real;
    ASSERT_EQ(da_write_state(real, false), 0);
    const std::string disk1 = "disk " + std::to_string(images.DiskId(1)) + " ";
    const std::string disk2 = "disk " + std::to_string(images.DiskId(2)) + " ";
    const std::string part2 = std::to_string(images.PartitionId(1, 2)) + " 7 4096 2048 ";
    const std::string head = "[state]\nversion 1\ncomputer 1\n";
    const std::string select2 = "id " + std::to_string(images.PartitionId(1, 2)) + "\n";
    const std::string label128(128, 'a');
    struct Case {
        const char* name;
        std::string text;
        int result;
    };
    const std::vector<Case> cases = {
        {"empty plan", head + "[commands]\ncommit\n", 0},
        {"unknown command reads an argument", head + "[commands]\nnot_a_command 5\ncommit\n", 0},
        {"empty text", "", 8},
        {"no commit", head + "[commands]\n", 8},
        {"line cut short", head + "disk 7 512", 8},
        {"commands without version", "[state]\n[commands]\ncommit\n", 5},
        {"version 2", "[state]\nversion 2\n[commands]\ncommit\n", 5},
        {"lock_mbr without a disk", head + "lock_mbr\n", 6},
        {"locked partition without a disk", head + "9 7 4096 2048 * 1 0\n", 6},
        {"disk id 0", head + "disk 0 512 1\n", 10},
        {"disk id taken twice", Replace(real, disk2, disk1), 10},
        {"locked partition not found",
         Replace(real, part2, std::to_string(images.PartitionId(1, 2)) + " 7 4097 2048 "), 7},
        {"immediate command", head + "[commands]\nclose_computer\ncommit\n", 10},
        {"disk_lock", head + "[commands]\ndisk_lock 1\ncommit\n", 10},
        {"object pointer from the text", head + "[commands]\nfind_dir 4096\ncommit\n", 10},
        {"label of 126 letters", head + "[commands]\nlabel " + label128.substr(2) + "\ncommit\n",
         10},
        {"label with a stray byte", head + "[commands]\nlabel " + label128 + "z\ncommit\n", 10},
        {"text of 3 letters", head + "[commands]\nfile_delete aaa\ncommit\n", 10},
        // 0x0C-byte block whose token holds 8 bytes only; one of length 2; one of 4 MiB.
        {"block short of its length", head + "[commands]\nmerge_params amaaaaaaaaaaaaaa\ncommit\n",
         10},
        {"block length below 4", head + "[commands]\nsplit_params acaaaaaa\ncommit\n", 10},
        {"block length above the cap", head + "[commands]\nsplit_params aaaaeaaa\ncommit\n", 10},
        // A verify section names properties with the values they had: one that differs now
        // makes the text inconsistent with the disks. The section ends with the replay, so the
        // next text's commands run as commands again.
        {"verified hiding differs",
         Replace(real, "[commands]\n",
                 "[commands]\n" + select2 + "consistency 1\nhidden 1\nconsistency 0\n"),
         3},
        {"verified hiding holds",
         Replace(real, "[commands]\n",
                 "[commands]\n" + select2 + "consistency 1\nhidden 0\nconsistency 0\n"),
         0},
    };
    for (const Case& c : cases) {
        Common::Error error;
        EXPECT_EQ(da_read_state(c.text.c_str(), error), c.result) << c.name << "\n" << c.text;
    }
    Common::Error error;
    EXPECT_EQ(da_read_state(nullptr, error), 4);
}

// A stop request that stands when the text is applied ends it before its first command: no
// layer callback runs inside a replayed command here, and each command clears the request as it
// starts, so the request is seen where the reader polls it before the commands, once the text's
// volumes are taken. The result is 12, the layer is rescanned (nothing of the text is pending)
// and the batch's Apply fails with its 809 report. A "trace" line is replayed as a command, so
// the text here has none.
TEST(NativeBatch, StopRequestBeforeReplayGivesItsOwnResult) {
    Fdisk::Testing::ContentStandIn content;
    DaTesting::CommandImages images(kDaInitReal);
    MakePlan(images);
    std::string text;
    ASSERT_EQ(da_write_state(text, false), 0);
    text = Replace(text, "trace 0 0\n", "");
    // Partition lines with volume flags: their volumes are taken before the commands.
    ASSERT_NE(text.find(" * 2 2\n"), std::string::npos) << text;

    struct Case {
        const char* name;
        bool stop;
        int result;
    } cases[] = {{"stop requested", true, kDaStateCancelled}, {"no stop", false, kDaStateOk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        da_rescan();
        da_manager().cancel = c.stop ? 1 : 0;
        Common::Error error;
        EXPECT_EQ(da_read_state(text.c_str(), error), c.result) << text;
        EXPECT_EQ(CurrentJournal().empty(), c.stop);
    }

    Processor::Testing::TraceRecorder trace(1);
    DaNativeBatchImpl batch;
    batch.SetText(text);
    da_rescan();
    da_manager().cancel = 1;
    EXPECT_FALSE(batch.Apply());
    EXPECT_TRUE(CurrentJournal().empty());
    ASSERT_EQ(trace.messages().size(), 1u);
    EXPECT_EQ(trace.messages()[0].code, 1u);
    EXPECT_NE(trace.messages()[0].text.find(u"Error code: 12"), std::u16string::npos);
    da_manager().cancel = 0;
}

TEST(NativeBatch, ClonedDisksTakeTheirLinesByTheirFormerIds) {
    Fdisk::Testing::ContentStandIn content;
    DaTesting::CommandImages images(kDaInitReal);
    // Disk 2 becomes a sector-0 twin of disk 1; the layer reads both again.
    DaTesting::Run("dd if=" + images.Image(1) + " of=" + images.Image(2) +
                   " bs=512 count=1 conv=notrunc status=none");
    da_rescan();
    const uint32_t second = images.DiskId(2);
    (void)da_set_value(da::DAC_SELECT_DISK, second);
    (void)da_set_value(da::DAC_WIPE, 1);  // wipe disk 2
    std::string text;
    ASSERT_EQ(da_write_state(text, false), 0);
    Common::Error error;
    ASSERT_EQ(da_read_state(text.c_str(), error), 0) << text;
    EXPECT_EQ(images.Disk(2)->serial_id(), second);
    EXPECT_EQ(images.Disk(1)->serial_id(), images.DiskId(1));
    // Disk 2's lines first: taken by order, the first twin would take them.
    const size_t first = text.find("disk " + std::to_string(images.DiskId(1)) + " ");
    const size_t secondAt = text.find("disk " + std::to_string(second) + " ");
    const size_t end = text.find("trace ");
    ASSERT_TRUE(first < secondAt && secondAt < end);
    const std::string reordered = text.substr(0, first) + text.substr(secondAt, end - secondAt) +
                                  text.substr(first, secondAt - first) + text.substr(end);
    ASSERT_EQ(da_read_state(reordered.c_str(), error), 0) << reordered;
    EXPECT_EQ(images.Disk(2)->serial_id(), second);
    EXPECT_EQ(images.Disk(1)->serial_id(), images.DiskId(1));
    // An id neither twin carried before: the line cannot pick one of them.
    const std::string unknown =
        Replace(text, "disk " + std::to_string(images.DiskId(1)) + " ", "disk 4000 ");
    EXPECT_EQ(da_read_state(unknown.c_str(), error), 10);
}

TEST(NativeBatch, RefusedTextIsReportedWithMessage809) {
    Processor::Testing::TraceRecorder trace(1);
    DaNativeBatchImpl batch;
    EXPECT_TRUE(batch.Apply()) << "an empty batch has nothing to apply";
    EXPECT_TRUE(trace.messages().empty());
    batch.SetText("[state]\nversion 2\n");
    EXPECT_FALSE(batch.Apply());
    ASSERT_EQ(trace.messages().size(), 1u);
    const Processor::Testing::TracedMessage& m = trace.messages()[0];
    EXPECT_EQ(m.level, 4);
    EXPECT_EQ(m.category, 10u);
    EXPECT_EQ(m.code, 1u);
    const std::u16string expected =
        u"Unable to prepare operations. Error code: 5 \"Internal error: incorrect version\" ";
    EXPECT_EQ(m.text.substr(0, expected.size()), expected);
    EXPECT_EQ(m.text.find(u"extended code"), std::u16string::npos) << "no error record";
    EXPECT_FALSE(batch.QueryBatchFlag());
    std::string out;
    EXPECT_TRUE(batch.GetText(out));
    EXPECT_EQ(out, "[state]\nversion 2\n");
}

TEST(NativeBatch, ResultCodesHaveTheirMessages) {
    const std::vector<std::pair<int, uint32_t>> table = {
        {1, 536}, {2, 535}, {3, 534},  {4, 540},  {5, 543}, {6, 537}, {7, 539},
        {8, 542}, {9, 533}, {10, 541}, {11, 538}, {12, 0},  {0, 0},   {-1, 0}};
    for (const auto& [code, message] : table)
        EXPECT_EQ(BatchResultMessage(code), message) << code;
}

TEST(StateText, NameTablesLookBothWays) {
    EXPECT_EQ(std::string(da_command_name_of(16)), "flush");
    EXPECT_EQ(std::string(da_command_name_of(49)), "cur_disk");
    EXPECT_EQ(std::string(da_command_name_of(326)), "commit");
    EXPECT_EQ(da_command_name_of(1), nullptr);
    EXPECT_EQ(da_command_name_of(325), nullptr);
    EXPECT_EQ(da_command_id_of("tmp"), 175u);
    EXPECT_EQ(da_command_id_of("Tmp"), 0u);
    EXPECT_EQ(da_command_id_of(nullptr), 0u);
    uint32_t rows = 0;
    for (const da_command_name* r = da_command_names; r->name != nullptr; ++r) {
        ++rows;
        EXPECT_EQ(da_command_id_of(r->name), r->id) << r->name;
        EXPECT_EQ(std::string(da_command_name_of(r->id)), r->name);
    }
    EXPECT_EQ(rows, 307u);
    EXPECT_EQ(std::string(da_fs_name_of(9)), "fat16");
    EXPECT_EQ(da_fs_code_of("fat"), 9u);
    EXPECT_EQ(da_fs_code_of("fat16"), 9u);
    EXPECT_EQ(da_fs_code_of("ext3"), 4u);
    EXPECT_EQ(da_fs_code_of("vfat"), 0xFFFFFFFFu);
    EXPECT_EQ(da_fs_name_of(12), nullptr);
}

TEST(StateText, LettersNumbersAndTokens) {
    std::string out;
    const uint8_t bytes[] = {0x00, 0x1F, 0xA5, 0xFF};
    da_append_letters(out, bytes, 4);
    EXPECT_EQ(out, "aabpkfpp");
    uint8_t back[4] = {};
    ASSERT_TRUE(da_decode_letters(out.c_str(), back, 4));
    EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
    EXPECT_FALSE(da_decode_letters("aabq", back, 2));
    out.clear();
    da_append_unit_letters(out, u"A\u20AC", 2);
    EXPECT_EQ(out, "aaebcakm");

    const std::vector<std::pair<const char*, uint64_t>> numbers = {
        {"0", 0},
        {"42", 42},
        {"0x1F", 31},
        {"0X1f", 31},
        {"017", 15},
        {"019", 1},
        {"12ab", 12},
        {"8589934592", 8589934592ull},
        {"99999999999999999999999", UINT64_MAX}};
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(da_parse_number(text), value) << text;

    da_state_tokenizer tokens("version=1\r\n\t x==y\x01z");
    std::vector<std::string> seen;
    while (const char* t = tokens.next())
        seen.emplace_back(t);
    EXPECT_EQ(seen, (std::vector<std::string>{"version", "1", "x", "y", "z"}));
}

TEST(StateText, ReplayableIds) {
    for (uint32_t id : {23u, 27u, 34u, 125u, 143u, 175u, 178u, 39u, 57u, 70u, 72u, 82u, 84u})
        EXPECT_FALSE(da_state_replayable(id)) << id;
    for (uint32_t id : {0u, 2u, 22u, 35u, 55u, 62u, 79u, 87u, 89u, 109u, 124u, 137u, 179u})
        EXPECT_TRUE(da_state_replayable(id)) << id;
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace DaProcessor
