#include "app/wizards/testing/wizard_on_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/shell/fxq_cv_shell_layout.h"
#include "app/shell/fxq_cv_shell_window.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/event/gr_wake_up.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "graphics/keyboard/gr_smart_keyboard.h"
#include "platform/testing/scripted_mouse.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/widgets/fx_text_field.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/widgets/fxq_spinner.h"
#include "widgetlib/wizard/fxq_wizard_dialog.h"

namespace AppTesting {

namespace {

constexpr uint8_t kEnd = 107;

// How long the script may stand still before the run is given up.
constexpr auto kStallLimit = std::chrono::seconds(60);

// The caption without its mnemonic marks.
std::string Plain(const FXString& text) {
    std::string narrow = WidgetlibTesting::Narrow(text);
    narrow.erase(std::remove(narrow.begin(), narrow.end(), '&'), narrow.end());
    return narrow;
}

bool Usable(const FXWindow* window) {
    for (const FXWindow* w = window; w != nullptr; w = w->getParent()) {
        if (!w->shown())
            return false;
    }
    return window->isEnabled();
}

// The windows under the root, depth first.
template <class Visit>
bool Walk(FXWindow* window, Visit&& visit) {
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        if (visit(child) || Walk(child, visit))
            return true;
    }
    return false;
}

std::atomic<uint64_t> gProgress{0};

}  // namespace

void ScriptedDravoApp::runOneEvent() {
    if (onIdle && !peekEvent() && onIdle())
        return;
    DravoApp::runOneEvent();
}

FXRegistry* ScriptedDravoApp::createRegistry() {
    return new WidgetlibTesting::PathRegistry(getAppName(), getVendorName(), settingsFile);
}

WizardOnScreen::WizardOnScreen(const std::vector<DaProcessorTesting::ImageDisk>& disks,
                               DaProcessorTesting::ComputerKind kind)
    : computer(disks, 0x100, kind),
      display(Platform::FramebufferMode::Standard(16, 1024, 768), gr_testing::MouseSource::kKernel,
              false) {
    installed = std::make_unique<WidgetlibTesting::ScopedScriptedDialogs>(dialogs);
    for (char c : SettingsFile())
        app.settingsFile.append(static_cast<char16_t>(c));
    root = WidgetlibTesting::StartOnRoot(app);
    desktop = std::make_unique<MdiTesting::ScopedRootMdiClient>(root, 1024, 768);
    // As the program does before its main window: the fonts, and the layer (already started
    // over the images) taken up by the application.
    app.create();
    app.onIdle = [this] { return playNext(); };
}

WizardOnScreen::~WizardOnScreen() {
    app.onIdle = nullptr;
    desktop.reset();
    delete root;
    installed.reset();
}

void WizardOnScreen::Keys(const std::vector<uint8_t>& bytes) {
    script_.push_back({"keys", [this, bytes] {
                           EXPECT_TRUE(display.console.Type(bytes));
                           return 2;
                       }});
}

void WizardOnScreen::WaitFor(const std::string& what, std::function<bool()> condition) {
    script_.push_back({what, [condition] { return condition() ? 3 : 0; }});
}

void WizardOnScreen::WaitForStep(int32_t step) {
    WaitFor("step " + std::to_string(step), [this, step] {
        FXQWizardDialog* wizard = Wizard();
        return wizard != nullptr && wizard->getCurrent() == step;
    });
}

void WizardOnScreen::ClickAt(const std::string& what,
                             std::function<bool(int32_t&, int32_t&)> point) {
    PointerStep("click " + what, std::move(point), nullptr);
}

void WizardOnScreen::DragAt(const std::string& what,
                            std::function<bool(int32_t& x, int32_t& y)> from,
                            std::function<bool(int32_t& x, int32_t& y)> to) {
    PointerStep("drag " + what, std::move(from), std::move(to));
}

void WizardOnScreen::PointerStep(const std::string& what,
                                 std::function<bool(int32_t&, int32_t&)> point,
                                 std::function<bool(int32_t&, int32_t&)> dragTo) {
    // The mouse's reader thread takes the packets from the device when it gets to them: a
    // loop that looks idle may not have seen the last one yet. So every packet waits until the
    // reader has applied it (the pointer left the place it was sent from, the button state
    // changed) and the loop has handled what it gave, before the next one is sent or the step
    // ends. Otherwise a press could land where a late move takes the pointer, and the keys of
    // the next step could be handled before the release that completes the click.
    struct Walk {
        enum { kMoving, kPressed, kDragging, kReleased } phase = kMoving;
        // Where the pointer was when the last move was sent (the move is not seen while it is
        // still there), and whether one is on its way.
        bool moveSent = false;
        int32_t fromX = 0;
        int32_t fromY = 0;
        // The left button held (or not) in the state the reader keeps: set bits are buttons
        // up, the left one is 4, and nothing is known before the first button change.
        static bool LeftHeld() {
            int32_t x = 0;
            int32_t y = 0;
            uint32_t buttons = 0;
            GrGetMouseState(x, y, buttons);
            return buttons != 0 && (buttons & 4u) == 0;
        }
    };
    auto walk = std::make_shared<Walk>();
    // One move toward the point the function gives, the buttons as they are: 0 while waiting
    // (for the last move, or for a point), 1 with a move sent, 2 at the point.
    auto approach = [this, walk](const std::function<bool(int32_t&, int32_t&)>& target,
                                 uint8_t buttons) {
        int32_t px = 0;
        int32_t py = 0;
        GrMousePosition(px, py);
        if (walk->moveSent && px == walk->fromX && py == walk->fromY) {
            waiting_ =
                "the move from " + std::to_string(px) + "," + std::to_string(py) + " to be seen";
            return 0;
        }
        walk->moveSent = false;
        int32_t x = 0;
        int32_t y = 0;
        if (!target(x, y)) {
            waiting_ = "a usable window (pointer at " + std::to_string(px) + "," +
                       std::to_string(py) + ")";
            return 0;
        }
        if (px == x && py == y)
            return 2;
        // Small steps near the point, larger ones halved on the way (the reader doubles moves
        // of more than 5).
        const auto step = [](int32_t rest) {
            return std::abs(rest) > 10 ? std::clamp(rest / 2, -127, 127) : std::clamp(rest, -5, 5);
        };
        walk->moveSent = true;
        walk->fromX = px;
        walk->fromY = py;
        EXPECT_TRUE(display.mouse->SendPs2(buttons, step(x - px), step(y - py)));
        return 1;
    };
    script_.push_back({what, [this, point, dragTo, walk, approach] {
                           switch (walk->phase) {
                               case Walk::kReleased:
                                   if (Walk::LeftHeld()) {
                                       waiting_ = "the release to be seen";
                                       return 0;
                                   }
                                   // The reader may have queued it after the loop looked:
                                   // the loop handles it before the step ends.
                                   if (GrHasMouseEvent()) {
                                       waiting_ = "the release to be handled";
                                       return 0;
                                   }
                                   return 3;
                               case Walk::kPressed:
                                   if (!Walk::LeftHeld()) {
                                       waiting_ = "the press to be seen";
                                       return 0;
                                   }
                                   if (dragTo) {
                                       walk->phase = Walk::kDragging;
                                       return 1;
                                   }
                                   walk->phase = Walk::kReleased;
                                   EXPECT_TRUE(display.mouse->SendPs2(0, 0, 0));
                                   return 1;
                               case Walk::kDragging: {
                                   // The button held on the way; released at the point.
                                   const int moved = approach(dragTo, Platform::kMouseLeft);
                                   if (moved != 2)
                                       return moved;
                                   if (GrHasMouseEvent()) {
                                       waiting_ = "the last move to be handled";
                                       return 0;
                                   }
                                   walk->phase = Walk::kReleased;
                                   EXPECT_TRUE(display.mouse->SendPs2(0, 0, 0));
                                   return 1;
                               }
                               case Walk::kMoving:
                                   break;
                           }
                           const int moved = approach(point, 0);
                           if (moved != 2)
                               return moved;
                           walk->phase = Walk::kPressed;
                           EXPECT_TRUE(display.mouse->SendPs2(Platform::kMouseLeft, 0, 0));
                           return 1;
                       }});
}

void WizardOnScreen::Click(const std::string& what, std::function<FXWindow*()> find) {
    ClickAt(what, [this, find](int32_t& x, int32_t& y) {
        FXWindow* window = find();
        if (window == nullptr || !Usable(window))
            return false;
        root->translateCoordinatesFrom(x, y, window, window->getWidth() / 2,
                                       window->getHeight() / 2);
        return true;
    });
}

void WizardOnScreen::ClickCaption(const std::string& caption) {
    Click("\"" + caption + "\"", [this, caption] { return FindCaption(caption); });
}

void WizardOnScreen::ClickStartPageLink(int32_t n) {
    // The link's centre as its text view lays it out; the click goes to the view there.
    ClickAt("start page link " + std::to_string(n), [this, n](int32_t& sx, int32_t& sy) {
        FXQCVShellWindow* window = nullptr;
        (void)Walk(root, [&](FXWindow* w) {
            window = dynamic_cast<FXQCVShellWindow*>(w);
            return window != nullptr;
        });
        auto* layout = window != nullptr
                           ? dynamic_cast<FXQCVShellLayoutCategory*>(window->getLayout())
                           : nullptr;
        if (layout == nullptr)
            return false;
        FXQTextView* view = layout->getTextView();
        FXQTextLayoutView* text = view->getLayout();
        FXQTextLayout::PageRect rect;
        int32_t found = 0;
        for (int32_t record = 1; record < static_cast<int32_t>(text->links().size()); ++record) {
            if (text->getLinkRect(record, rect) && ++found == n)
                break;
        }
        if (found != n)
            return false;
        int32_t x = rect.x + rect.w / 2;
        int32_t y = rect.y + rect.h / 2;
        view->contentToView(x, y);
        root->translateCoordinatesFrom(sx, sy, view, x, y);
        return true;
    });
}

void WizardOnScreen::Check(std::function<void()> check) {
    script_.push_back({"check", [check] {
                           check();
                           return 3;
                       }});
}

void WizardOnScreen::Run() {
    auto* window = new FXQCVShellWindow(&app);
    window->create();
    window->showPlacement(PLACEMENT_MAXIMIZED);
    // The watchdog: a script that stands still too long is given up, and Escape typed until
    // the modal loops it opened are left.
    std::atomic<bool> done{false};
    std::atomic<bool> stalled{false};
    std::thread watchdog([&] {
        uint64_t seen = gProgress.load();
        auto since = std::chrono::steady_clock::now();
        while (!done.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // A step may wait for what another thread does (a worker held in a transfer)
            // while nothing wakes the loop: it looks again at least this often.
            GrPostWakeUp();
            if (gProgress.load() != seen) {
                seen = gProgress.load();
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > kStallLimit) {
                stalled = true;
                gaveUp_ = true;
                (void)display.console.Type(Key(kEscape));
                since = std::chrono::steady_clock::now() - kStallLimit + std::chrono::seconds(1);
            }
        }
    });
    // The watchdog stops and is joined however the loop is left: also by an exception, as the
    // power recorder's ProcessEnded when the program would have ended.
    std::exception_ptr ended;
    try {
        while (next_ < script_.size() && !gaveUp_)
            app.runOneEvent();
        // What the last steps queued is handled before the run ends.
        while (app.peekEvent())
            app.runOneEvent();
    } catch (...) {
        ended = std::current_exception();
    }
    done = true;
    watchdog.join();
    if (stalled) {
        ADD_FAILURE() << "the script stood still at step " << next_ << ": "
                      << (next_ < script_.size() ? script_[next_].what : std::string("(end)"))
                      << (waiting_.empty() ? std::string() : ", waiting for " + waiting_);
    }
    window->destroy();
    delete window;
    if (ended)
        std::rethrow_exception(ended);
}

bool WizardOnScreen::playNext() {
    recordStep();
    if (gaveUp_ || next_ >= script_.size())
        return false;
    waiting_.clear();
    const int answer = script_[next_].play();
    // CORVALEN_SCRIPT_TRACE set: each step played, its answer and the wizard's step.
    if (std::getenv("CORVALEN_SCRIPT_TRACE") != nullptr) {
        FXQWizardDialog* wizard = Wizard();
        std::fprintf(stderr, "script %zu %s: %d (wizard step %d)\n", next_,
                     script_[next_].what.c_str(), answer,
                     wizard != nullptr ? wizard->getCurrent() : -2);
    }
    if (answer != 0)
        ++gProgress;
    if (answer >= 2)
        ++next_;
    return answer == 3;
}

void WizardOnScreen::recordStep() {
    FXQWizardDialog* wizard = Wizard();
    if (wizard == nullptr)
        return;
    const int32_t current = wizard->getCurrent();
    if (current >= 0 && current != FXQWizardDialog::kFinished &&
        (steps_.empty() || steps_.back() != current)) {
        steps_.push_back(current);
        pending_.push_back(PendingCount());
    }
}

FXWindow* WizardOnScreen::FindCaption(const std::string& caption, FXWindow* under) const {
    FXWindow* found = nullptr;
    (void)Walk(under != nullptr ? under : root, [&](FXWindow* w) {
        auto* label = dynamic_cast<FXLabel*>(w);
        if (label != nullptr && Usable(label) && Plain(label->getText()) == caption) {
            found = label;
            return true;
        }
        return false;
    });
    return found;
}

FXWindow* WizardOnScreen::SizeField() const {
    FXWindow* label = FindCaption("Partition size:");
    for (FXWindow* w = label != nullptr ? label->getNext() : nullptr; w != nullptr;
         w = w->getNext()) {
        if (auto* spinner = dynamic_cast<FXQBaseSpinner*>(w))
            return spinner->getTextField();
        for (FXWindow* c = w->getFirst(); c != nullptr; c = c->getNext()) {
            if (auto* spinner = dynamic_cast<FXQBaseSpinner*>(c))
                return spinner->getTextField();
        }
    }
    return nullptr;
}

void WizardOnScreen::Retype(const std::vector<uint8_t>& typed, int erase) {
    std::vector<uint8_t> keys = Key(kEnd);
    for (int i = 0; i < erase; ++i) {
        const std::vector<uint8_t> back = Key(kBackspace);
        keys.insert(keys.end(), back.begin(), back.end());
    }
    keys.insert(keys.end(), typed.begin(), typed.end());
    Keys(keys);
}

void WizardOnScreen::TypeSize(const std::string& size) {
    Click("size field", [this] { return SizeField(); });
    std::vector<uint8_t> typed = Typed(size);
    const std::vector<uint8_t> enter = Key(kReturn);
    typed.insert(typed.end(), enter.begin(), enter.end());
    Retype(typed, 24);
}

FXWindow* WizardOnScreen::FindInWizard(const std::function<bool(FXWindow*)>& test) const {
    FXQWizardDialog* wizard = Wizard();
    FXWindow* found = nullptr;
    if (wizard != nullptr) {
        (void)Walk(wizard, [&](FXWindow* w) {
            if (Usable(w) && test(w)) {
                found = w;
                return true;
            }
            return false;
        });
    }
    return found;
}

FXWindow* WizardOnScreen::FindShown(const std::function<bool(FXWindow*)>& accept) const {
    FXWindow* found = nullptr;
    (void)Walk(root, [&](FXWindow* w) {
        if (w->shown() && accept(w)) {
            found = w;
            return true;
        }
        return false;
    });
    return found;
}

FXQWizardDialog* WizardOnScreen::Wizard() const {
    return static_cast<FXQWizardDialog*>(
        FindShown([](FXWindow* w) { return dynamic_cast<FXQWizardDialog*>(w) != nullptr; }));
}

int32_t WizardOnScreen::PendingCount() {
    // Switching the operation view on replays the journal when it changed since the last
    // replay, and the replay ends the open edit: the resize page's edit (not journaled) would
    // be gone under the wizard. The count waits until it can be read without that.
    if (da_manager().edit_kind != 0 && da_api_state().model_rebuilt == 0)
        return -1;
    int32_t count = 0;
    (void)da_set_value(da::DA_OPLIST_MODE, 1);
    for ((void)da_set_value(da::DA_OPLIST_NEXT, 0);
         da_get_value(da::DA_OPLIST_NEXT) != 0 && count < 100000;
         (void)da_set_value(da::DA_OPLIST_NEXT, 1)) {
        ++count;
    }
    (void)da_set_value(da::DA_OPLIST_MODE, 0);
    return count;
}

void WizardOnScreen::UseDeadKeys() {
    std::ifstream file(CORVALEN_DEAD_KEY_LAYOUT, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    auto* keyboard = dynamic_cast<GrSmartKeyboard*>(GrProgramKeyboard());
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(
        keyboard->parseLayouts(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string WizardOnScreen::SettingsFile() const {
    return computer.box.File("settings.ini");
}

void WizardOnScreen::KeepCopies() {
    for (uint32_t n = 1;
         std::ifstream(computer.box.File("disk" + std::to_string(n) + ".img")).good(); ++n) {
        (void)DaTesting::Run("cp " + computer.Image(n) + " " + Copy(n));
    }
}

bool WizardOnScreen::SameAsCopy(uint32_t n) {
    const std::string command = "cmp -s " + computer.Image(n) + " " + Copy(n);
    return std::system(command.c_str()) == 0;
}

std::string WizardOnScreen::Copy(uint32_t n) const {
    return computer.box.File("copy" + std::to_string(n) + ".img");
}

std::vector<std::string> WizardOnScreen::BoxTexts() {
    std::vector<std::string> texts;
    const std::lock_guard<std::mutex> guard(dialogs.mutex);
    for (const FXQMessageBox::Request& request : dialogs.requests)
        texts.push_back(WidgetlibTesting::Narrow(request.text));
    return texts;
}

}  // namespace AppTesting
