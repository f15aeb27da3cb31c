// The common operation pattern over an emulated computer of sfdisk images: validation failures
// change nothing, a rebuild records exactly one pending operation with its snapshots, execute
// mode sends the operation's DA message, and snapshot copies are whole.
#include "disk_admin/ops/da_operation_pattern.h"

#include <gtest/gtest.h>

#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/plain_computer.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/types/da_ids.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::CommandImages;

// At namespace scope because the message callback is a plain function pointer and cannot capture
// the fixture.
std::vector<uint32_t> messages;
void RecordMessage(uint32_t code) {
    messages.push_back(code);
}

// Swaps in the recording callback for each test and puts the previous one back afterwards, since
// the callback is global and would otherwise go on recording in later tests.
class OperationPattern : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("sfdisk");
        messages.clear();
        previous_ = da_set_message_callback(&RecordMessage);
    }
    void TearDown() override { (void)da_set_message_callback(previous_); }
    da_message_callback previous_ = nullptr;
};

// Each case breaks one precondition and expects its code. With nothing selected, needs_holder
// decides between 7 (no holder) and 3 (no disk); with a selection on a computer that refuses
// changes, both kinds of operation reach 22.
TEST_F(OperationPattern, ValidationFailuresChangeNothing) {
    struct Case {
        const char* name;
        bool needs_holder;
        bool select;
        bool refuse_changes;
        uint32_t error;
    } cases[] = {
        {"no holder", true, false, false, 7},
        {"no disk", false, false, false, 3},
        {"a computer that refuses changes", true, true, true, 22},
        {"a disk of such a computer", false, true, true, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew in each pass, so neither the selection nor the refusal set in one case
        // carries over to the next.
        CommandImages images(kDaInitReal);
        if (c.select)
            (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 1));
        if (c.refuse_changes)
            static_cast<plain_computer*>(images.Computer())->set_changes_allowed(0);
        // Execute mode and record level 1 are on together: the 22 check needs execute mode, and an
        // operation that got through would both send a message and add a record, which gives the
        // empty checks below their meaning.
        da_manager().reset(true, 1, true);
        bool changed = false;
        const uint32_t code =
            da_run_operation({2, c.needs_holder, false}, [&](da_operation_context&) {
                // Reached only if validation let the operation through, so the flag shows whether
                // the change was called at all.
                changed = true;
                return 0u;
            });
        EXPECT_EQ(code, c.error);
        EXPECT_EQ(da_get_value(DAV_LAST_ERROR), c.error);
        EXPECT_FALSE(changed);
        EXPECT_EQ(da_operation_records().count(), 0u);
        EXPECT_TRUE(messages.empty());
        // The manager outlives the pass, so execute mode and the record level are switched off
        // before the next images are built.
        da_manager().reset(false, 0, true);
    }
}

// Three runs share one selection: a rebuild that succeeds, a rebuild whose change fails, and an
// execution. The record count reaches 1 in the first and has to stay there through the other two.
TEST_F(OperationPattern, RebuildRecordsOneOperationExecuteSendsItsMessage) {
    CommandImages images(kDaInitReal);
    holder* target = images.Partition(1, 2);
    (void)da_set_value(DAC_SELECT_PARTITION, target->id());
    // Record level 1 without execute mode: the run takes snapshots and adds a record but sends no
    // message.
    da_manager().reset(false, 1, true);
    uint64_t before_type = 0;
    EXPECT_EQ(da_run_operation({87, true, false},
                               [&](da_operation_context& context) {
                                   EXPECT_EQ(context.target, target);
                                   EXPECT_EQ(context.disk, images.Disk(1));
                                   // Read inside the change, after the first snapshot was taken;
                                   // the holder is not altered, so the snapshot's type has to
                                   // equal it.
                                   before_type = context.target->type();
                                   context.amount = 5;
                                   return 0u;
                               }),
              0u);
    // Asserted, not just expected, because the record is dereferenced right after.
    ASSERT_EQ(da_operation_records().count(), 1u);
    const da_operation_record* record = da_operation_records().first();
    EXPECT_EQ(record->kind, 87u);
    ASSERT_TRUE(record->source && record->target);
    EXPECT_EQ(record->source->copy->id(), target->id());
    EXPECT_EQ(record->source->copy->start(), target->start());
    EXPECT_EQ(record->source->partition_type, before_type);
    EXPECT_TRUE(messages.empty());

    // A failing change leaves its code and no record.
    EXPECT_EQ(da_run_operation({87, true, false}, [](da_operation_context&) { return 8u; }), 8u);
    // The failing run had taken its first snapshot already, yet it adds no record, so the count
    // stays 1.
    EXPECT_EQ(da_operation_records().count(), 1u);

    // Execute mode sends the message and records nothing.
    da_manager().reset(true, 0, true);
    // The failing run left 8 in the last error, and a successful operation answers whatever stands
    // there, so it is cleared to make the 0 expected below hold.
    da_set_last_error(0);
    EXPECT_EQ(da_run_operation({59, true, false}, [](da_operation_context&) { return 0u; }), 0u);
    EXPECT_EQ(messages, std::vector<uint32_t>{59});
    EXPECT_EQ(da_operation_records().count(), 1u);
    da_manager().reset(false, 0, true);

    da_holder_snapshot copy;
    da_holder_snapshot_copy(copy, *record->source);
    ASSERT_TRUE(copy.copy);
    // The copy owns a holder of its own: a different object with the same id and size, so neither
    // snapshot depends on the other's lifetime.
    EXPECT_NE(copy.copy.get(), record->source->copy.get());
    EXPECT_EQ(copy.copy->id(), target->id());
    EXPECT_EQ(copy.copy->size(), target->size());
    // The copied holder is detached, so it has no volume even though the partition it pictures may
    // have one.
    EXPECT_EQ(copy.copy->volume(), nullptr);
    EXPECT_EQ(copy.active, record->source->active);
    EXPECT_EQ(copy.partition_type, record->source->partition_type);
    EXPECT_EQ(copy.params.start, record->source->params.start);
}

}  // namespace CORVALEN_UNIT
}  // namespace
