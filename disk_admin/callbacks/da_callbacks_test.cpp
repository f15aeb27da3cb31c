/*
 * Checks the callback wrappers with empty slots, with recording functions installed, and while one
 * thread swaps a slot that another is calling through. Installed lambdas write a line per call
 * into a shared list, which the tests compare as a whole, so the order of calls is checked along
 * with the arguments. Slots and progress counters belong to the process, so the fixture empties
 * them after each test. The progress total, which reports through the progress slot, is tested
 * here as well.
 */
#include "disk_admin/callbacks/da_callbacks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "disk_admin/callbacks/da_progress.h"

namespace {
namespace CORVALEN_UNIT {

// Made-up addresses that are only passed along and compared; nothing here may dereference them.
holder* const kHolder = reinterpret_cast<holder*>(0x1234);
void* const kObject = reinterpret_cast<void*>(0x5678);
constexpr uint32_t kHolderId = 221;

// What the installed functions were called with, one line per call.
std::vector<std::string> g_calls;

// The list has no lock, so only functions called on the test's own thread may record. The
// functions of the threaded test do not.
void Record(const std::string& call) {
    g_calls.push_back(call);
}

// Each 16-bit unit is narrowed to one char, which keeps ASCII text only. Null gets a word of its
// own because its length could not be taken.
std::string Text(const char16_t* text) {
    return text == nullptr ? "null"
                           : std::string(text, text + std::char_traits<char16_t>::length(text));
}

// Every slot starts and ends each test empty.
class Callbacks : public ::testing::Test {
protected:
    // The list is a global and still holds the lines of the test that ran before.
    Callbacks() { g_calls.clear(); }
    // Runs after a failed expectation too, so a function installed by one test cannot be called in
    // the next. A new slot needs its line here.
    ~Callbacks() override {
        da_set_progress_callback(nullptr);
        da_set_message_callback(nullptr);
        da_set_error_callback(nullptr);
        da_set_operation_step_callback(nullptr);
        da_set_step_progress_callback(nullptr);
        da_set_refresh_callback(nullptr);
        da_set_ui_apply_callback(nullptr);
        da_set_ui_release_callback(nullptr);
        da_set_ui_describe_callback(nullptr);
        da_set_backup_finish_callback(nullptr);
        da_set_disk_in_use_callback(nullptr);
        da_set_io_error_callback(nullptr);
        da_set_open_files_callback(nullptr);
        da_set_lock_question_callback(nullptr);
        da_set_volume_progress_callback(nullptr);
        da_set_disks_changed_callback(nullptr);
        da_set_flag_callback(nullptr);
        // ProgressTotal leaves a total of 9 behind, which would otherwise reach whichever test
        // uses the counters next.
        da_progress_counters()->done = da_progress_counters()->total = 0;
    }
};

TEST_F(Callbacks, EmptySlotsAnswerTheirDefaults) {
    EXPECT_EQ(da_get_progress_callback(), nullptr);
    EXPECT_EQ(da_get_io_error_callback(), nullptr);
    EXPECT_EQ(da_notify_progress(kHolder, 0xC7, 1, 2), 0xC7);
    EXPECT_EQ(
        da_report_error(kHolder, kHolderId, 5, Common::Error(1, 2), da_error_flag::kReportedOnly),
        da_error_flag::kReportedOnly);
    uint32_t result = 44;
    EXPECT_EQ(da_apply_ui_operation(kObject, 3, &result), 1);
    // Success is answered although nothing was applied, and the 44 shows that the result word was
    // not touched.
    EXPECT_EQ(result, 44u);
    uint32_t words[4] = {1, 2, 3, 4};
    da_describe_ui_operation(kObject, &words[0], &words[1], &words[2], &words[3]);
    // Only the fourth word, extra, is cleared; the first three keep 1, 2 and 3.
    EXPECT_EQ(std::vector<uint32_t>(words, words + 4), (std::vector<uint32_t>{1, 2, 3, 0}));
    EXPECT_EQ(da_ask_disk_in_use(7, u"x"), da_disk_in_use_answer::kGiveUp);
    EXPECT_EQ(da_ask_io_error(7, 2, 1ull << 40, 0), da_io_error_answer::kFail);
    EXPECT_EQ(da_ask_lock_question(kHolderId, 0x4001, nullptr), da_lock_answer::kFail);
    uint8_t owned = 9;
    EXPECT_EQ(da_get_open_files_text(&owned), nullptr);
    // Starting from 9, the 0 can only come from the wrapper, as no function is installed.
    EXPECT_EQ(owned, 0);
    EXPECT_EQ(da_call_flag_callback(kObject, 6), 6);
    // The rest go nowhere.
    da_send_message(326);
    da_notify_operation_step(1, 2);
    // Both step slots are empty, so this call passes through the fallback as well and ends there.
    da_notify_step_progress(1, 2);
    da_notify_refresh(0, 1);
    da_release_ui_operation(kObject);
    da_call_backup_finish_hook();
    da_notify_volume_progress(kHolderId, 1, 2, 1);
    da_notify_disks_changed();
    EXPECT_TRUE(g_calls.empty());
}

// Each wrapper hands its arguments to the installed function and answers its answer; a setter
// answers what it stored.
TEST_F(Callbacks, InstalledFunctionsGetTheirArguments) {
    // A lambda without captures converts to a plain function pointer, which is what a slot holds.
    // kHolder can be used inside because it is a namespace-scope variable.
    const da_progress_callback progress = [](holder* h, uint8_t flag, uint32_t done,
                                             uint32_t total) -> uint8_t {
        Record("progress " + std::to_string(h == kHolder) + " " + std::to_string(flag) + " " +
               std::to_string(done) + "/" + std::to_string(total));
        // Differs from the flag of 1 passed in below, so the test can tell the function's answer
        // from the default, which would be the flag.
        return 3;
    };
    EXPECT_EQ(da_set_progress_callback(progress), progress);
    EXPECT_EQ(da_get_progress_callback(), progress);
    da_set_message_callback([](uint32_t code) { Record("message " + std::to_string(code)); });
    da_set_error_callback([](holder* h, uint32_t holder_id, uint32_t code,
                             const Common::Error& error, da_error_flag flag) {
        Record("error " + std::to_string(h == kHolder) + " " + std::to_string(holder_id) + " " +
               std::to_string(code) + " " + std::to_string(error.GetCode()) + " " +
               std::to_string(static_cast<uint32_t>(flag)));
    });
    // The step-progress slot is left empty in this test, so this function receives both kinds of
    // step report.
    da_set_operation_step_callback([](uint32_t step, uint32_t steps) {
        Record("step " + std::to_string(step) + "/" + std::to_string(steps));
    });
    da_set_refresh_callback([](uint32_t phase, uint32_t phases) {
        Record("refresh " + std::to_string(phase) + "/" + std::to_string(phases));
    });
    da_set_ui_apply_callback([](void* ui, uint32_t value, uint32_t* result) -> uint8_t {
        *result = value * 2;
        // Answers 0 for the expected object, the opposite of the empty slot's 1, so a wrapper that
        // skipped the function would be noticed.
        return ui == kObject ? 0 : 1;
    });
    da_set_ui_release_callback(
        [](void* ui) { Record("release " + std::to_string(ui == kObject)); });
    // The third word is read as well as written: 3 goes in and 4 comes out, which shows that the
    // caller's value reaches the function.
    da_set_ui_describe_callback(
        [](void*, uint32_t* old_value, uint32_t* new_value, uint32_t* value, uint32_t* extra) {
            *old_value = 10, *new_value = 20, *value += 1, *extra = 40;
        });
    da_set_backup_finish_callback([] { Record("backup finish"); });
    da_set_disk_in_use_callback([](uint32_t serial, const char16_t* text) {
        Record("in use " + std::to_string(serial) + " " + Text(text));
        return da_disk_in_use_answer::kGoOnAskNoMore;
    });
    da_set_io_error_callback([](uint32_t serial, uint32_t op, uint64_t sector, uint32_t word) {
        Record("io " + std::to_string(serial) + " " + std::to_string(op) + " " +
               std::to_string(sector) + " " + std::to_string(word));
        return da_io_error_answer::kRetry;
    });
    da_set_open_files_callback([](uint8_t* owned) -> char16_t* {
        // Records the byte as the function finds it: the caller sets 7, and the expected line says
        // 0 because the wrapper clears it before the call.
        Record("open files " + std::to_string(*owned));
        // Static, so the text outlives the call. The owned byte stays 0, which tells the caller
        // not to free it.
        static char16_t text[] = u"a.txt";
        return text;
    });
    da_set_lock_question_callback([](uint32_t holder_id, uint32_t word, const char16_t* text) {
        Record("lock " + std::to_string(holder_id) + " " + std::to_string(word) + " " + Text(text));
        return da_lock_answer::kCloseAndRetry;
    });
    da_set_volume_progress_callback(
        [](uint32_t holder_id, uint32_t done, uint32_t total, uint8_t flag) {
            Record("volume " + std::to_string(holder_id) + " " + std::to_string(done) + "/" +
                   std::to_string(total) + " " + std::to_string(flag));
        });
    da_set_disks_changed_callback([] { Record("disks changed"); });
    // The sum is an int and is cut back to a byte, so 255 would give 0.
    da_set_flag_callback(
        [](void*, uint8_t flag) -> uint8_t { return static_cast<uint8_t>(flag + 1); });

    EXPECT_EQ(da_notify_progress(kHolder, 1, 5, 9), 3);
    da_send_message(326);
    // 0x70022 is 7 * 65536 + 34 = 458786, the number in the expected error line; the 1 that ends
    // that line is kReportedOnly.
    EXPECT_EQ(da_report_error(kHolder, kHolderId, 24, Common::Error(1, 0x70022),
                              da_error_flag::kReportedOnly),
              da_error_flag::kReportedOnly);
    da_notify_operation_step(2, 5);
    // Arrives at the operation-step function and is recorded as "step 3/5".
    da_notify_step_progress(3, 5);
    da_notify_refresh(1, 1);
    uint32_t result = 0;
    EXPECT_EQ(da_apply_ui_operation(kObject, 21, &result), 0);
    EXPECT_EQ(result, 42u);
    da_release_ui_operation(kObject);
    uint32_t words[4] = {1, 2, 3, 4};
    da_describe_ui_operation(kObject, &words[0], &words[1], &words[2], &words[3]);
    EXPECT_EQ(std::vector<uint32_t>(words, words + 4), (std::vector<uint32_t>{10, 20, 4, 40}));
    da_call_backup_finish_hook();
    EXPECT_EQ(da_ask_disk_in_use(8, u"b.txt"), da_disk_in_use_answer::kGoOnAskNoMore);
    // The sector is 1099511627776 + 7. Cut to 32 bits it would be 7, so the recorded number proves
    // that the full 64 bits get through.
    EXPECT_EQ(da_ask_io_error(8, 3, (1ull << 40) + 7, 99), da_io_error_answer::kRetry);
    uint8_t owned = 7;
    EXPECT_EQ(Text(da_get_open_files_text(&owned)), "a.txt");
    // 0x4002 is 16384 + 2 = 16386 in the log, and the null text is recorded as "null".
    EXPECT_EQ(da_ask_lock_question(kHolderId, 0x4002, nullptr), da_lock_answer::kCloseAndRetry);
    da_notify_volume_progress(0, 4, 8, 1);
    da_notify_disks_changed();
    EXPECT_EQ(da_call_flag_callback(nullptr, 1), 2);
    // The apply, describe and flag functions record nothing, so they have no line here; their
    // answers and output words were checked above.
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "progress 1 1 5/9", "message 326", "error 1 221 24 458786 1", "step 2/5",
                           "step 3/5", "refresh 1/1", "release 1", "backup finish",
                           "in use 8 b.txt", "io 8 3 1099511627783 99", "open files 0",
                           "lock 221 16386 null", "volume 0 4/8 1", "disks changed"}));
}

// Step progress goes to its own slot when one is installed, else to the operation step's.
TEST_F(Callbacks, StepProgressHidesTheOperationStep) {
    da_set_operation_step_callback([](uint32_t step, uint32_t steps) {
        Record("operation " + std::to_string(step) + "/" + std::to_string(steps));
    });
    // Only the operation-step slot is filled at this point, so the report falls back to it.
    da_notify_step_progress(0, 3);
    da_set_step_progress_callback([](uint32_t step, uint32_t steps) {
        Record("own " + std::to_string(step) + "/" + std::to_string(steps));
    });
    da_notify_step_progress(1, 3);
    // Emptying the slot brings the fallback back without installing the operation-step function
    // again.
    da_set_step_progress_callback(nullptr);
    da_notify_step_progress(3, 3);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"operation 0/3", "own 1/3", "operation 3/3"}));
}

TEST_F(Callbacks, ProgressTotal) {
    da_set_progress_callback([](holder* h, uint8_t flag, uint32_t done, uint32_t total) -> uint8_t {
        Record(std::to_string(h == nullptr) + " " + std::to_string(flag) + " " +
               std::to_string(done) + "/" + std::to_string(total));
        return 1;
    });
    // The pointer leads to the live counters, so the test can both set them up and see what
    // da_set_progress_total did to them.
    da_progress_pair* counters = da_progress_counters();
    da_set_progress_total(0);  // 0 after 0: nothing reported
    EXPECT_TRUE(g_calls.empty());
    // A total other than 0 is stored without a report.
    da_set_progress_total(5);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(counters->total, 5u);
    counters->total = 7;
    counters->done = 3;
    // Setting 0 over a total of 7 finishes the count: with done at 3 the report still says 7/7,
    // with no holder and a flag of 0, and then both counters go to 0.
    da_set_progress_total(0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1 0 7/7"}));
    EXPECT_EQ(counters->done, 0u);
    EXPECT_EQ(counters->total, 0u);
    counters->done = 2;
    // A new total starts its count afresh: the 2 left in done is dropped, and no second report is
    // made.
    da_set_progress_total(9);
    EXPECT_EQ(counters->done, 0u);
    EXPECT_EQ(counters->total, 9u);
    EXPECT_EQ(g_calls.size(), 1u);
    // Volume progress is counted in a pair of its own, so the steps above leave it alone.
    EXPECT_NE(da_volume_progress_counters(), counters);
}

// A worker asking the I/O-error question while another thread swaps the slot gets an answer of
// one of the installed functions or the default, never a torn pointer.
TEST_F(Callbacks, SlotsSwapWhileAWorkerAsks) {
    // The two functions are named after the numeric values of their answers, kIgnore = 2 and
    // kRetry = 5.
    const da_io_error_callback two = [](uint32_t, uint32_t, uint64_t, uint32_t) {
        return da_io_error_answer::kIgnore;
    };
    const da_io_error_callback five = [](uint32_t, uint32_t, uint64_t, uint32_t) {
        return da_io_error_answer::kRetry;
    };
    // Both are shared with the worker, hence atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> odd{0};
    std::thread worker([&] {
        while (!stop.load()) {
            const da_io_error_answer answer = da_ask_io_error(1, 2, 3, 4);
            // kFail belongs to the accepted answers because the slot is empty for a third of the
            // swaps, and the wrapper then gives its default.
            if (answer != da_io_error_answer::kFail && answer != da_io_error_answer::kIgnore &&
                answer != da_io_error_answer::kRetry)
                odd.fetch_add(1);
        }
    });
    // Cycles through empty, two and five. The last round is i = 19999, with remainder 1, so two
    // stays installed until the fixture empties the slot.
    for (int i = 0; i < 20000; ++i)
        da_set_io_error_callback(i % 3 == 0 ? nullptr : i % 3 == 1 ? two : five);
    // Must come before the join, or the worker would loop on and the join would never return. The
    // join in turn must come before the locals that the worker holds by reference go out of scope.
    stop.store(true);
    worker.join();
    EXPECT_EQ(odd.load(), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
