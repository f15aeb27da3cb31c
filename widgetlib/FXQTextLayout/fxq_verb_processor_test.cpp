// The GUI's verb processor: widgets carrying a verb are updated and run by the verb's handler
// through the core, bound verbs go to their toolkit targets, and a bound target's command runs
// under the GUI lock without the wait cursor.
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processor/reflection/verb_processor.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor_core.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;
using ToolkitTesting::RecordingWindow;

// Records what it is asked; updates enable and check the control, executions answer `answer`.
class LogHandler : public Processor::VerbHandler {
public:
    struct Log {
        std::vector<std::string> executed;
        std::vector<Processor::VerbControl*> updated;
        int deleted = 0;
    };
    LogHandler(Log& log, int32_t answer) : log_(log), answer_(answer) {}
    ~LogHandler() override { ++log_.deleted; }
    int32_t Execute(const std::string& argument) override {
        log_.executed.push_back(argument);
        return answer_;
    }
    void Update(Processor::VerbControl& control) override {
        log_.updated.push_back(&control);
        control.Enable(true);
        control.Check(answer_ == 2);
    }

private:
    Log& log_;
    int32_t answer_;
};

struct VerbScreen {
    // The SEL_COMMAND ids the window got, in order.
    std::vector<uint32_t> Commands(FXObject* window, uint32_t type = SEL_COMMAND) const {
        std::vector<uint32_t> ids;
        for (const Received& message : screen.log) {
            if (message.window == window && message.type == type) {
                ids.push_back(message.id);
            }
        }
        return ids;
    }
    int32_t Send(FXObject* widget, uint32_t type, int32_t verbId, void* data = nullptr) {
        return processor.getCore()->handle(widget, FXSEL(type, static_cast<uint32_t>(verbId)),
                                           data);
    }

    AppOnScreen screen{FramebufferMode::Standard(32, 320, 200)};
    FXQVerbProcessor processor{&screen.app};
    RecordingWindow* widget = screen.Child(0, 0, 10, 10);
    RecordingWindow* other = screen.Child(10, 0, 10, 10);
    RecordingWindow* target = screen.Child(20, 0, 10, 10);
};

TEST(FXQVerbProcessor, IdsComeInOrderOfFirstAskingAndStay) {
    VerbScreen s;
    EXPECT_EQ(s.processor.getVerbId("start"), 1);
    EXPECT_EQ(s.processor.getVerbId("exit"), 2);
    EXPECT_EQ(s.processor.getVerbId("start"), 1);
    EXPECT_EQ(s.processor.getVerbId(""), 3);
    // The processor answers for the runtime's verb processor interface with its table.
    EXPECT_EQ(s.processor.queryInterface(Processor::InterfaceIds::kVerbProcessor).Get(),
              static_cast<Processor::Interface*>(s.processor.getRuntimeProcessor().Get()));
    EXPECT_EQ(s.processor.getCommandTarget(), s.processor.getCore());
}

// The controls a handler changes a widget through, one message each.
TEST(FXQVerbProcessor, ControlSendsOneCommandPerChange) {
    VerbScreen s;
    struct Case {
        void (*change)(Processor::VerbControl&, bool);
        bool on;
        uint32_t id;
    } cases[] = {
        {[](Processor::VerbControl& c, bool on) { c.Enable(on); }, true, ID_ENABLE},
        {[](Processor::VerbControl& c, bool on) { c.Enable(on); }, false, ID_DISABLE},
        {[](Processor::VerbControl& c, bool on) { c.Check(on); }, true, 10},
        {[](Processor::VerbControl& c, bool on) { c.Check(on); }, false, 9},
        {[](Processor::VerbControl& c, bool on) { c.SetDefault(on); }, true, 12},
        {[](Processor::VerbControl& c, bool on) { c.SetDefault(on); }, false, 11},
        {[](Processor::VerbControl& c, bool on) { c.Show(on); }, true, ID_SHOW},
        {[](Processor::VerbControl& c, bool on) { c.Show(on); }, false, ID_HIDE},
    };
    for (const Case& c : cases) {
        s.screen.log.clear();
        FXQVerbControl control(s.widget);
        c.change(control, c.on);
        EXPECT_EQ(s.Commands(s.widget), std::vector<uint32_t>{c.id}) << c.id;
        ASSERT_FALSE(s.screen.log.empty());
        EXPECT_EQ(s.screen.log.back().argument, nullptr);
    }
    // A control without a widget changes nothing.
    FXQVerbControl none(nullptr);
    none.Enable(true);
}

// A menu item whose verb has no handler is disabled at every update and does nothing when run;
// a command that no widget sent is refused even when the verb has a handler.
TEST(FXQVerbProcessor, VerbWithoutHandlerIsDisabledAndRunsNothing) {
    VerbScreen s;
    const int32_t id = s.processor.getVerbId("nothing");
    EXPECT_EQ(s.Send(s.widget, SEL_UPDATE, id), 1);
    EXPECT_EQ(s.Commands(s.widget), std::vector<uint32_t>{ID_DISABLE});
    EXPECT_EQ(s.Send(s.widget, SEL_COMMAND, id), 0);
    EXPECT_EQ(s.processor.executeVerb("nothing"), 0);

    LogHandler::Log log;
    s.processor.bindHandler("run", new LogHandler(log, 1));
    const int32_t run = s.processor.getVerbId("run");
    EXPECT_EQ(s.Send(nullptr, SEL_COMMAND, run), 0);
    EXPECT_TRUE(log.executed.empty());
    EXPECT_EQ(s.Send(s.widget, SEL_COMMAND, run), 1);
    EXPECT_EQ(log.executed, std::vector<std::string>{""});
    // Ids beyond the core's range are not its messages.
    EXPECT_EQ(s.Send(s.widget, SEL_COMMAND, FXQVerbProcessorCore::kLastVerbId + 1), 0);
}

// A second handler replaces the first (which is deleted); the verb keeps its id.
TEST(FXQVerbProcessor, SecondHandlerReplacesTheFirst) {
    VerbScreen s;
    LogHandler::Log first;
    LogHandler::Log second;
    s.processor.bindHandler("clone", new LogHandler(first, 5));
    const int32_t id = s.processor.getVerbId("clone");
    s.processor.bindHandler("clone", new LogHandler(second, 7));
    EXPECT_EQ(s.processor.getVerbId("clone"), id);
    EXPECT_EQ(first.deleted, 1);
    EXPECT_EQ(s.processor.executeVerb("clone"), 7);
    EXPECT_TRUE(first.executed.empty());
    EXPECT_EQ(second.executed.size(), 1u);
}

// Two widgets with one verb share its id and handler; each update brings a control of its own
// widget.
TEST(FXQVerbProcessor, TwoWidgetsShareOneVerb) {
    VerbScreen s;
    LogHandler::Log log;
    s.processor.bindHandler("view", new LogHandler(log, 2));
    const int32_t id = s.processor.getVerbId("view");
    EXPECT_EQ(s.Send(s.widget, SEL_UPDATE, id), 1);
    EXPECT_EQ(s.Send(s.other, SEL_UPDATE, id), 1);
    EXPECT_EQ(log.updated.size(), 2u);
    EXPECT_EQ(s.Commands(s.widget), (std::vector<uint32_t>{ID_ENABLE, 10}));
    EXPECT_EQ(s.Commands(s.other), (std::vector<uint32_t>{ID_ENABLE, 10}));
}

// Bound verbs: direct bindings go before weak ones; a weak binding whose window is gone answers
// updates with 1 and lets commands fall through (to nothing).
TEST(FXQVerbProcessor, BindingsRouteToTheirTargets) {
    VerbScreen s;
    FXWindow* field = s.other;
    s.processor.bindWindow("both", &field, 41);
    s.processor.bindTarget("both", s.target, 42);
    s.processor.bindWindow("bar", &field, 43);
    const int32_t both = s.processor.getVerbId("both");
    const int32_t bar = s.processor.getVerbId("bar");

    FXObject* bound = nullptr;
    uint32_t message = 0;
    ASSERT_TRUE(s.processor.findBinding(both, &bound, &message));
    EXPECT_EQ(bound, s.target);
    EXPECT_EQ(message, 42u);
    EXPECT_FALSE(s.processor.findBinding(s.processor.getVerbId("unbound")));

    struct Case {
        int32_t verb;
        uint32_t type;
        FXObject* receiver;
        uint32_t id;
    } cases[] = {
        {both, SEL_COMMAND, s.target, 42},
        {both, SEL_UPDATE, s.target, 42},
        {bar, SEL_COMMAND, s.other, 43},
        {bar, SEL_UPDATE, s.other, 43},
    };
    for (const Case& c : cases) {
        s.screen.log.clear();
        EXPECT_EQ(s.Send(s.widget, c.type, c.verb), 1);
        EXPECT_EQ(s.Commands(c.receiver, c.type), std::vector<uint32_t>{c.id}) << c.id;
        ASSERT_FALSE(s.screen.log.empty());
        EXPECT_EQ(s.screen.log.back().window, c.receiver);
    }
    // Executing a bound verb by name reaches its target too.
    s.screen.log.clear();
    EXPECT_EQ(s.processor.executeVerb("bar"), 1);
    EXPECT_EQ(s.Commands(s.other), std::vector<uint32_t>{43});

    field = nullptr;
    s.screen.log.clear();
    ASSERT_TRUE(s.processor.findBinding(bar, &bound, &message));
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(s.Send(s.widget, SEL_UPDATE, bar), 1);
    EXPECT_EQ(s.Send(s.widget, SEL_COMMAND, bar), 0);
    EXPECT_EQ(s.processor.executeVerb("bar"), 0);
    EXPECT_TRUE(s.Commands(s.widget).empty());
    EXPECT_TRUE(s.Commands(s.widget, SEL_UPDATE).empty());
}

// While a bound target handles a command run through the processor, the wait cursor is away;
// afterwards it is back with its count.
TEST(FXQVerbProcessor, BoundCommandRunsWithoutTheWaitCursor) {
    VerbScreen s;
    s.processor.bindTarget("about", s.target, 9);
    std::vector<bool> shown;
    s.target->hook = [&](uint32_t type) {
        if (type == SEL_COMMAND) {
            shown.push_back(s.screen.app.waitCursorShown());
        }
    };
    (void)s.screen.app.beginWaitCursor();
    (void)s.screen.app.beginWaitCursor();
    ASSERT_TRUE(s.screen.app.waitCursorShown());
    EXPECT_EQ(s.processor.executeVerb("about"), 1);
    EXPECT_EQ(shown, std::vector<bool>{false});
    EXPECT_TRUE(s.screen.app.waitCursorShown());
    (void)s.screen.app.endWaitCursor();
    EXPECT_TRUE(s.screen.app.waitCursorShown());
    (void)s.screen.app.endWaitCursor();
    EXPECT_FALSE(s.screen.app.waitCursorShown());
    // Without a wait cursor the command runs the same.
    EXPECT_EQ(s.processor.executeVerb("about"), 1);
    EXPECT_EQ(shown, (std::vector<bool>{false, false}));
}

// A bound target is called through the application's locked call, executions and updates.
TEST(FXQVerbProcessor, BoundTargetIsCalledUnderTheLockedCall) {
    VerbScreen s;
    static int locked = 0;
    static int inside = 0;
    locked = 0;
    FXQVerbHandlerDelegator::setLockedCall(
        [](FXApp*, FXQVerbHandlerDelegator::Function function, void* argument) {
            ++locked;
            ++inside;
            const int32_t answer = function(argument);
            --inside;
            return answer;
        });
    s.processor.bindTarget("exit", s.target, 5);
    std::vector<int> insideAt;
    s.target->hook = [&](uint32_t) { insideAt.push_back(inside); };
    EXPECT_EQ(s.processor.executeVerb("exit"), 1);
    FXQVerbControl control(s.widget);
    s.processor.updateVerb("exit", control);
    FXQVerbHandlerDelegator::setLockedCall(nullptr);
    EXPECT_EQ(locked, 2);
    EXPECT_EQ(insideAt, (std::vector<int>{1, 1}));
    EXPECT_EQ(s.Commands(s.target, SEL_UPDATE), std::vector<uint32_t>{5});
}

// A hook sees updates and executions first; the handler is not asked. Running a verb by id
// passes no argument on.
TEST(FXQVerbProcessor, HookDecidesAndArgumentsAreDropped) {
    VerbScreen s;
    LogHandler::Log log;
    s.processor.bindHandler("start", new LogHandler(log, 3));
    const int32_t id = s.processor.getVerbId("start");
    EXPECT_EQ(s.processor.executeVerb(id, "ignored"), 3);
    EXPECT_EQ(log.executed, std::vector<std::string>{""});

    class Hook : public Processor::VerbProcessorImpl {
    public:
        int32_t Execute(const std::string& name, const std::string&) override {
            names.push_back(name);
            return 9;
        }
        void Update(const std::string& name, Processor::VerbControl& control) override {
            names.push_back("update " + name);
            control.Show(false);
        }
        std::vector<std::string> names;
    };
    const auto hook = Processor::MakeObject<Hook>();
    s.processor.setHook(Processor::Ref<Processor::VerbProcessor>(hook.Get()));
    EXPECT_EQ(s.processor.executeVerb("start"), 9);
    EXPECT_EQ(s.Send(s.widget, SEL_UPDATE, id), 1);
    EXPECT_EQ(hook->names, (std::vector<std::string>{"start", "update start"}));
    EXPECT_EQ(s.Commands(s.widget), std::vector<uint32_t>{ID_HIDE});
    EXPECT_EQ(log.executed.size(), 1u);
    EXPECT_TRUE(log.updated.empty());
    s.processor.setHook(Processor::Ref<Processor::VerbProcessor>());
}

}  // namespace CORVALEN_UNIT
}  // namespace
