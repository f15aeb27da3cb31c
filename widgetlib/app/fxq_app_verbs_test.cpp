// A verb bound to a toolkit target, executed on a worker thread, runs in that thread under the
// application's GUI lock.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "graphics/display/gr_display.h"
#include "toolkit/core/fx_object.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::QuelmarOnScreen;

// Notes, for each command, whether it ran on the GUI thread and whether a third thread could
// take the GUI lock meanwhile.
class LockProbe : public FXObject {
public:
    explicit LockProbe(FXQuelmarApp& app) : app_(app) {}
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        if (FXSELTYPE(selector) == SEL_COMMAND) {
            onGuiThread.push_back(app_.isGuiThread());
            bool taken = false;
            std::thread other([&] {
                taken = GrGuiLock().try_lock();
                if (taken) {
                    GrGuiLock().unlock();
                }
            });
            other.join();
            lockFree.push_back(taken);
        }
        return 1;
    }
    std::vector<bool> onGuiThread;
    std::vector<bool> lockFree;

private:
    FXQuelmarApp& app_;
};

TEST(FXQuelmarAppVerbs, BoundVerbFromAWorkerRunsUnderTheGuiLock) {
    QuelmarOnScreen screen;
    LockProbe probe(screen.app);
    FXQVerbProcessor processor(&screen.app);
    processor.bindTarget("refresh", &probe, 3);
    int32_t answer = 0;
    screen.RunOnWorker([&] { answer = processor.executeVerb("refresh"); });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(probe.onGuiThread, std::vector<bool>{false});
    EXPECT_EQ(probe.lockFree, std::vector<bool>{false});
}

}  // namespace CORVALEN_UNIT
}  // namespace
