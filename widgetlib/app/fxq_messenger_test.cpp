// The messenger: flags into requests, box results into answers, the "DontShow" choice in the
// settings file (read back with Python's configparser), boxes closed from other threads, and the
// thread manager's posts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/waiters.h"
#include "processor/messenger/messenger.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/settings/fx_registry.h"
#include "widgetlib/app/fxq_messenger.h"
#include "widgetlib/app/fxq_thread_manager.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using Common::Testing::Eventually;
using WidgetlibTesting::QuelmarOnScreen;

Processor::Messenger::Message Record(uint32_t id, uint32_t code, uint32_t flags) {
    Processor::Messenger::Message message;
    message.id = id;
    message.code = code;
    message.flags = flags;
    message.text = Processor::String(u"Disk 1 cannot be read.");
    message.caption = Processor::String(u"Read error");
    return message;
}

TEST(FXQMessenger, FlagsBecomeTheRequest) {
    struct Case {
        uint32_t flags;
        uint32_t options;
        uint32_t buttons;
    };
    const Case cases[] = {
        {0x1, 1, 0},
        {0x4, 4, 0},
        {0x5, 0, 0},
        {0x7, 0, 0},
        {0xB, 3 | 0x8, 0},
        {0x10 | 0x2, 2, 0},
        {0x20, 0, 0x1},
        {0x20000, 0, 0x2},
        {0x40, 0, 0x4},
        {0x80, 0, 0x8},
        {0x10000, 0, 0x10},
        {0x100, 0, 0x20},
        {0x8000, 0, 0x1000},
        {0xFF00, 0, 0x1FE0},
        {0x100000, 0, 0x10000000},
        {0x200000 | 0x20 | 0x40, 0, 0x20000005},
        {0x300000, 0, 0x30000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const FXQMessageBox::Request request =
            FXQMessenger::requestFor(Record(1, 0x12AB, c.flags), nullptr);
        EXPECT_EQ(request.options, c.options);
        EXPECT_EQ(request.buttons, c.buttons);
        EXPECT_EQ(request.number, 0x12ABu);
        EXPECT_TRUE(request.key == FXString(u"12AB") || request.key == FXString(u"12ab"));
    }
}

TEST(FXQMessenger, ResultsBecomeAnswers) {
    const std::pair<uint32_t, uint32_t> answers[] = {
        {1, 0x20},      {2, 0x20000}, {4, 0x40},    {8, 0x80},     {16, 0x10000},  {32, 0x100},
        {64, 0x200},    {128, 0x400}, {256, 0x800}, {512, 0x1000}, {1024, 0x2000}, {2048, 0x4000},
        {4096, 0x8000}, {0, 0},       {3, 0},       {8192, 0},
    };
    for (const auto& [result, answer] : answers) {
        EXPECT_EQ(FXQMessenger::answerFor(result), answer) << result;
    }
}

// From a worker: the box runs under the GUI lock; the answer comes back translated.
TEST(FXQMessenger, ShowsFromAWorkerAndTranslatesTheAnswer) {
    QuelmarOnScreen screen;
    Processor::Ref<Processor::Messenger> messenger = screen.app.getMessenger();
    ASSERT_TRUE(messenger);
    EXPECT_FALSE(messenger->QueryInterface(Processor::InterfaceIds::kProgress));
    const std::pair<uint32_t, int32_t> answers[] = {{4, 0x40}, {16 | 0x2000, 0x10000}, {5, 0}};
    for (const auto& [box, answer] : answers) {
        screen.dialogs.boxAnswer = box;
        int32_t got = -1;
        screen.RunOnWorker([&] { got = messenger->ShowMessage(Record(3, 0x42, 0x40 | 0x10000)); });
        EXPECT_EQ(got, answer) << box;
    }
    ASSERT_EQ(screen.dialogs.requests.size(), 3u);
    EXPECT_EQ(screen.dialogs.requests[0].buttons, 0x14u);
    EXPECT_TRUE(screen.dialogs.requests[0].caption == FXString(u"Read error"));
}

std::string Python(const std::string& script) {
    return TestSupport::ShellChecked("python3 -c '" + script + "'");
}

TEST(FXQMessenger, DontShowAgainIsStoredAndHonoured) {
    const TestSupport::Sandbox box;
    const std::string file = box.File("dontshow.ini");
    QuelmarOnScreen screen(Platform::FramebufferMode::Standard(16, 64, 48), file);
    Processor::Ref<Processor::Messenger> messenger = screen.app.getMessenger();
    // Without bit 3 the choice is not offered (the box has no tick), and nothing is read.
    screen.dialogs.boxAnswer = 1;
    int32_t got = -1;
    screen.RunOnWorker([&] { got = messenger->ShowMessage(Record(1, 0x3A7, 0x20)); });
    EXPECT_EQ(got, 0x20);
    EXPECT_EQ(screen.app.reg()->readIntEntry(FXString(u"DontShow"), FXString(u"3A7"), 0), 0);
    // The tick with a button other than the first stores nothing either.
    screen.dialogs.boxAnswer = 4 | 0x2000;
    screen.RunOnWorker([&] { got = messenger->ShowMessage(Record(2, 0x3A7, 0x8 | 0x20 | 0x40)); });
    EXPECT_EQ(got, 0x40);
    // The first button with the tick stores it.
    screen.dialogs.boxAnswer = 1 | 0x2000;
    screen.RunOnWorker([&] { got = messenger->ShowMessage(Record(3, 0x3A7, 0x8 | 0x20 | 0x40)); });
    EXPECT_EQ(got, 0x20);
    EXPECT_EQ(screen.dialogs.requests.size(), 3u);
    ASSERT_TRUE(screen.app.reg()->write());
    const std::string read =
        Python("import configparser; c = configparser.ConfigParser(); c.read(\"" + file +
               "\"); print([(int(k, 16), v) for k, v in c[\"DontShow\"].items()])");
    EXPECT_EQ(read,
              "[(935, \x27"
              "1\x27)]\n");
    // The next showing answers the first button unseen.
    screen.dialogs.boxAnswer = 4;
    screen.RunOnWorker([&] { got = messenger->ShowMessage(Record(4, 0x3A7, 0x8 | 0x20 | 0x40)); });
    EXPECT_EQ(got, 0x20);
    EXPECT_EQ(screen.dialogs.requests.size(), 3u);
    std::remove(file.c_str());
}

TEST(FXQMessenger, BoxesCloseFromOtherThreads) {
    QuelmarOnScreen screen;
    Processor::Ref<Processor::Messenger> messenger = screen.app.getMessenger();
    screen.dialogs.waitForClose = true;
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "all" : "by id");
        int32_t got = -1;
        std::thread closer([&] {
            EXPECT_TRUE(Eventually([&] { return screen.dialogs.boxesOpen.load() == 1; }));
            if (all) {
                messenger->CloseAllMessages();
            } else {
                // Another id leaves the box open.
                messenger->CloseMessage(8);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                EXPECT_EQ(screen.dialogs.boxesOpen.load(), 1);
                messenger->CloseMessage(7);
            }
        });
        screen.RunOnWorker([&] { got = messenger->ShowMessage(Record(7, 0x50, 0x20)); });
        closer.join();
        EXPECT_EQ(got, 0);
        EXPECT_EQ(screen.dialogs.boxesOpen.load(), 0);
    }
}

// A parameter that counts its deletions.
struct Counted : FXQuelmarApp::choreParam {
    explicit Counted(std::atomic<int>& deleted) : deleted(deleted) {}
    ~Counted() override { ++deleted; }
    std::atomic<int>& deleted;
};

TEST(FXQThreadManager, PostsReachTheWindowUntilItDetaches) {
    QuelmarOnScreen screen;
    FXWindow* window = screen.Shell();
    Processor::ObjectRef<FXQThreadManager> manager =
        Processor::MakeObject<FXQThreadManager>(window);
    std::atomic<int> deleted{0};
    std::atomic<int> posted{0};
    std::atomic<bool> detached{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([manager, &deleted, &posted, &detached] {
            for (int i = 0; i < 200; ++i) {
                const bool after = detached.load();
                manager->post(3, new Counted(deleted), nullptr, false);
                if (!after) {
                    ++posted;
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    manager->detach();
    detached.store(true);
    const size_t queued = screen.app.postedChoreCount();
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_FALSE(manager->isActive());
    // Nothing was queued for the window once detach had returned.
    EXPECT_EQ(screen.app.postedChoreCount(), queued);
    screen.app.removePostedChores(window, 0);
    EXPECT_EQ(deleted.load(), 800);
}

}  // namespace CORVALEN_UNIT
}  // namespace
