// Posted chores of the application: order, replacing, declined chores, removal, suspension,
// windows that go, and chores posted from many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::QuelmarOnScreen;

// A parameter that says when it is deleted.
struct Param : FXQuelmarApp::choreParam {
    // Keeps a reference to the caller's list, so that list must outlive the parameter, including
    // one that is still queued when a test ends.
    Param(std::string name, std::vector<std::string>& deleted)
        : name(std::move(name)), deleted(deleted) {}
    // Entries are added in order of deletion, so a test can check when a parameter was deleted as
    // well as whether it was.
    ~Param() override { deleted.push_back(name); }
    std::string name;
    std::vector<std::string>& deleted;
};

// Takes chores 1 to 99 and logs "<target><id>:<parameter or data>"; answers 0 for the ids in
// `decline` as often as listed there.
class ChoreTarget : public FXObject {
    FXDECLARE(ChoreTarget)
public:
    // Leaves log null, and onChore writes through log without a check, so a target made this way
    // needs a log before it can take a chore.
    ChoreTarget() = default;
    ChoreTarget(std::string name, std::vector<std::string>* log)
        : name(std::move(name)), log(log) {}
    // Builds the log entry first, then runs the hook, then decides the answer: 1 takes the chore,
    // 0 declines it so that the application offers it again later.
    int32_t onChore(FXObject*, FXSelector selector, void* argument) {
        const uint32_t id = FXSELID(selector);
        std::string entry = name + std::to_string(id) + ":";
        // The tests keep ids below 50 for Param objects and 50 and up for plain numbers, since the
        // pointer itself does not tell which it is. Id 1 with parameter "p" logs "a1:p", id 60
        // with data 7 logs "a60:7", and a null argument leaves nothing after the colon.
        if (argument != nullptr && id < 50) {
            // The cast goes back through choreParam, the base type, before it goes down to Param;
            // a direct cast from void* would skip any pointer adjustment between the two.
            entry += static_cast<Param*>(static_cast<FXQuelmarApp::choreParam*>(argument))->name;
        } else if (argument != nullptr) {
            entry += std::to_string(reinterpret_cast<uintptr_t>(argument));
        }
        // The entry must be in the log before the hook runs, because the many-threads test
        // compares the log's size with the total inside its hook and counts the current chore.
        log->push_back(entry);
        if (hook) {
            hook(id);
        }
        // With decline[1] = 1 the first call answers 0 and lowers the count to 0, and the second
        // answers 1. An id that is not listed gets a zero entry here and is taken at once.
        if (decline[id] > 0) {
            --decline[id];
            return 0;
        }
        return 1;
    }
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::map<uint32_t, int> decline;
    std::function<void(uint32_t)> hook;
};

// Ids outside 1 to 99 find no handler in this map; the cases below use 200 and 0 for that.
const FXMapEntry ChoreTargetMap[] = {
    FXMAPFUNCS(SEL_CHORE, 1, 99, ChoreTarget::onChore),
};
FXIMPLEMENT(ChoreTarget, FXObject, ChoreTargetMap, ARRAYNUMBER(ChoreTargetMap))

// A loop cycle that waits: the first run of the loop finds nothing and waits for the wake-up
// posted before, the second runs what became due.
void WaitOnce(FXQuelmarApp& app) {
    // Call this after Settle, when a declined chore is already waiting. The wake-up has to come
    // first, or the first runOneEvent would have nothing to end its wait.
    app.wakeGui();
    app.runOneEvent();
    app.runOneEvent();
}

struct ChoreCase {
    const char* name;
    std::function<void(QuelmarOnScreen&, ChoreTarget&, ChoreTarget&, std::vector<std::string>&)>
        run;
    // Both targets write to one log, so this gives the expected order across a and b together.
    std::vector<std::string> log;
    std::vector<std::string> deleted;
};

TEST(FXQuelmarAppChores, Table) {
    const auto post = [](QuelmarOnScreen& s, ChoreTarget& t, uint32_t id, const char* param,
                         std::vector<std::string>& deleted, bool replace = false) {
        // The application takes over the new Param; no test deletes one itself, and the deletion
        // shows up in the list.
        s.app.postChore(&t, id, param != nullptr ? new Param(param, deleted) : nullptr, nullptr,
                        replace);
    };
    const std::vector<ChoreCase> cases = {
        {"first in, first out, one per call",
         [&](QuelmarOnScreen& s, ChoreTarget& a, ChoreTarget& b, std::vector<std::string>& d) {
             // Clears whatever the new screen has pending, so that the single runOneEvent below is
             // spent on a posted chore.
             s.Settle();
             post(s, a, 1, "p", d);
             post(s, b, 2, nullptr, d);
             s.app.postChore(&a, 60, nullptr, reinterpret_cast<void*>(uintptr_t{7}), false);
             EXPECT_TRUE(s.app.peekEvent());
             s.app.runOneEvent();
             // Three chores were posted and one call ran one of them, which leaves two.
             EXPECT_EQ(s.app.postedChoreCount(), 2u);
             s.Settle();
             EXPECT_FALSE(s.app.peekEvent());
         },
         {"a1:p", "b2:", "a60:7"},
         {"p"}},
        {"replace drops the target's chores of that id",
         [&](QuelmarOnScreen& s, ChoreTarget& a, ChoreTarget& b, std::vector<std::string>& d) {
             post(s, a, 1, "old", d);
             post(s, a, 2, "other", d);
             post(s, b, 1, "b's", d);
             // The old chore is deleted inside this call, before any chore runs. The new one joins
             // the end of the queue instead of taking the old place, so it runs after a2 and b1;
             // b's chore with the same id stays.
             post(s, a, 1, "new", d, true);
             EXPECT_EQ(d, std::vector<std::string>{"old"});
             s.Settle();
         },
         {"a2:other", "b1:b's", "a1:new"},
         {"old", "other", "b's", "new"}},
        {"replace with id 0 drops every chore of the target",
         [&](QuelmarOnScreen& s, ChoreTarget& a, ChoreTarget& b, std::vector<std::string>& d) {
             post(s, a, 1, "x", d);
             post(s, a, 2, "y", d);
             post(s, b, 3, "z", d);
             // Nothing is logged for id 0 itself, because the target's map starts at 1.
             s.app.postChore(&a, 0, nullptr, nullptr, true);
             s.Settle();
         },
         {"b3:z"},
         {"x", "y", "z"}},
        {"a declined chore runs after the others, once the loop waited, parameter kept",
         [&](QuelmarOnScreen& s, ChoreTarget& a, ChoreTarget& b, std::vector<std::string>& d) {
             a.decline[1] = 1;
             post(s, a, 1, "kept", d);
             post(s, b, 2, "q", d);
             s.Settle();
             // Nothing spins: the declined chore waits for input or a wake-up.
             EXPECT_FALSE(s.app.peekEvent());
             // The parameter of the declined chore is still alive here; it is deleted once the
             // second offer has been taken.
             EXPECT_EQ(d, std::vector<std::string>{"q"});
             WaitOnce(s.app);
         },
         {"a1:kept", "b2:q", "a1:kept"},
         {"q", "kept"}},
        {"a chore its target has no handler for is dropped",
         [&](QuelmarOnScreen& s, ChoreTarget& a, ChoreTarget&, std::vector<std::string>& d) {
             // A missing handler must not count as declining: the chore would then stay queued,
             // while here the count drops to 0 and the parameter is deleted.
             post(s, a, 200, "nobody", d);
             post(s, a, 3, "someone", d);
             s.Settle();
             EXPECT_EQ(s.app.postedChoreCount(), 0u);
         },
         {"a3:someone"},
         {"nobody", "someone"}},
        {"removal by id and by target, declined ones too",
         [&](QuelmarOnScreen& s, ChoreTarget& a, ChoreTarget& b, std::vector<std::string>& d) {
             // Five refusals keep the chore waiting well past the single offer made by Settle.
             // WaitOnce at the end would offer it again, so one "a4:declined" in the log shows
             // that the removal reached it.
             a.decline[4] = 5;
             post(s, a, 4, "declined", d);
             s.Settle();
             post(s, a, 1, "one", d);
             post(s, a, 2, "two", d);
             post(s, b, 1, "b", d);
             s.app.removePostedChores(&a, 1);
             EXPECT_EQ(d, std::vector<std::string>{"one"});
             // Id 0 stands for all ids of the target. The queued "two" is deleted before the
             // waiting "declined", and b's chore is left to run.
             s.app.removePostedChores(&a, 0);
             s.Settle();
             WaitOnce(s.app);
         },
         {"a4:declined", "b1:b"},
         {"one", "two", "declined", "b"}},
        {"suspended chores wait; chores posted meanwhile run; a second suspension keeps them",
         [&](QuelmarOnScreen& s, ChoreTarget& a, ChoreTarget& b, std::vector<std::string>& d) {
             post(s, a, 1, "before", d);
             s.app.suspend();
             post(s, b, 2, "during", d);
             s.Settle();
             // "before" is still parked from the first suspension. The one resume that follows
             // brings it back, so two suspensions do not need two resumes.
             s.app.suspend();
             s.app.resume();
             s.Settle();
         },
         {"b2:during", "a1:before"},
         {"during", "before"}},
        {"removal reaches parked chores",
         [&](QuelmarOnScreen& s, ChoreTarget& a, ChoreTarget& b, std::vector<std::string>& d) {
             post(s, a, 1, "parked", d);
             post(s, b, 1, "stays", d);
             s.app.suspend();
             // Both chores are parked at this point, so the removal has to search the parked ones;
             // resume then brings back b's alone.
             s.app.removePostedChores(&a, 0);
             s.app.resume();
             s.Settle();
         },
         {"b1:stays"},
         {"parked", "stays"}},
        {"pumpEvents from a worker runs nothing",
         [&](QuelmarOnScreen& s, ChoreTarget& a, ChoreTarget&, std::vector<std::string>& d) {
             post(s, a, 1, "p", d);
             // Starts as true so that the check for false proves the call's answer. The join comes
             // before the read, so the worker's write is complete by then.
             bool pumped = true;
             std::thread worker([&] { pumped = s.app.pumpEvents(nullptr); });
             worker.join();
             EXPECT_FALSE(pumped);
             EXPECT_EQ(s.app.postedChoreCount(), 1u);
             // The same call on the GUI thread may answer true or leave the queue empty; that the
             // chore really ran is checked by the expected log.
             EXPECT_TRUE(s.app.pumpEvents(nullptr) || s.app.postedChoreCount() == 0);
         },
         {"a1:p"},
         {"p"}},
        {"executeAsync runs the function on the GUI thread",
         [&](QuelmarOnScreen& s, ChoreTarget&, ChoreTarget&, std::vector<std::string>& d) {
             // The lambda handed over must convert to a plain function pointer and so cannot
             // capture; a static pointer is how it reaches this case's list.
             static std::vector<std::string>* deleted;
             deleted = &d;
             std::thread worker([&] {
                 EXPECT_TRUE(s.app.executeAsync(
                     [](void* app) {
                         deleted->push_back(
                             static_cast<FXQuelmarApp*>(app)->isGuiThread() ? "gui" : "worker");
                         return 0;
                     },
                     &s.app));
             });
             // Once the worker is joined, the request has been handed over, and Settle can be
             // relied on to run it.
             worker.join();
             s.Settle();
         },
         {},
         {"gui"}},
    };
    for (const ChoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        QuelmarOnScreen screen;
        std::vector<std::string> log;
        std::vector<std::string> deleted;
        ChoreTarget a("a", &log);
        ChoreTarget b("b", &log);
        c.run(screen, a, b, deleted);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(deleted, c.deleted);
        // The screen is declared first and so destroyed last. A chore left in its queue would
        // point to a destroyed target and a destroyed list. The removal follows the comparisons,
        // so its deletions do not count in them.
        screen.app.removePostedChores(&a, 0);
        screen.app.removePostedChores(&b, 0);
    }
}

// A window that goes takes its chores with it, parked ones included; the wait window it owns
// goes too.
TEST(FXQuelmarAppChores, ForgottenWindowLosesItsChores) {
    QuelmarOnScreen screen;
    std::vector<std::string> deleted;
    FXWindow* shell = screen.Shell();
    screen.app.postChore(shell, 5, new Param("posted", deleted), nullptr, false);
    screen.app.suspend();
    screen.app.postChore(shell, 6, new Param("during", deleted), nullptr, false);
    // "posted" is parked and "during" is in the running queue. The running queue is emptied first,
    // which gives the expected order, and resume finds nothing to bring back.
    screen.app.forgetWindow(shell);
    screen.app.resume();
    EXPECT_EQ(screen.app.postedChoreCount(), 0u);
    EXPECT_EQ(deleted, (std::vector<std::string>{"during", "posted"}));
}

// Chores posted by eight threads at once all run, once each, on the GUI thread.
TEST(FXQuelmarAppChores, PostedFromManyThreadsRunOnceEach) {
    QuelmarOnScreen screen;
    std::vector<std::string> log;
    ChoreTarget target("t", &log);
    std::set<std::thread::id> threads;
    constexpr uint32_t kThreads = 8;
    constexpr uint32_t kEach = 40;
    std::multiset<uintptr_t> seen;
    // Runs inside onChore and changes the set without a lock, as onChore does with the log; this
    // relies on chores running on a single thread.
    target.hook = [&](uint32_t) {
        threads.insert(std::this_thread::get_id());
        // 8 times 40 makes 320 chores; the last one ends run with 1. If a chore were lost, the
        // loop would not be stopped here.
        if (log.size() == kThreads * kEach) {
            screen.app.stop(1);
        }
    };
    std::vector<std::thread> workers;
    for (uint32_t w = 0; w < kThreads; ++w) {
        workers.emplace_back([&screen, &target, w] {
            for (uint32_t i = 0; i < kEach; ++i) {
                // Values run from 1 to 40 for the first thread up to 281 to 320 for the last, so
                // no two are equal and the added 1 keeps the pointer from being null. Ids 60 to 67
                // make onChore log them as numbers.
                screen.app.postChore(&target, 60 + w, nullptr,
                                     reinterpret_cast<void*>(uintptr_t{w * kEach + i + 1}), false);
            }
        });
    }
    // The loop starts while the workers may still be posting, so posting and running overlap;
    // joining first would test a filled queue instead.
    EXPECT_EQ(screen.app.run(), 1);
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    std::set<std::string> unique(log.begin(), log.end());
    // The log held 320 entries when the loop was stopped, so a chore run twice would make this
    // number smaller.
    EXPECT_EQ(unique.size(), size_t{kThreads * kEach});
    // Each thread's chores came in the order it posted them.
    for (uint32_t w = 0; w < kThreads; ++w) {
        uintptr_t last = 0;
        for (const std::string& entry : log) {
            const std::string prefix = "t" + std::to_string(60 + w) + ":";
            // Tests whether the entry starts with the prefix. The second thread's first entry is
            // "t61:41": prefix "t61:", value 41.
            if (entry.rfind(prefix, 0) == 0) {
                const uintptr_t value = std::stoul(entry.substr(prefix.size()));
                EXPECT_GT(value, last);
                last = value;
            }
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
