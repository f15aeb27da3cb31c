// The program's application (DravoApp) with its main window on the in-memory framebuffer, over
// the layer's image computer (image files as the local computer's disks), driven by input
// events only. A test writes a script: keys typed on the recorded console, pointer moves and
// clicks of the scripted kernel mouse (placed by finding a window by its caption), waits for a
// state, and checks run at a point of the script. Run() shows the main window and plays the
// script one step each time the event loop goes idle (every event queued before is handled and
// the screen laid out), also inside the modal loops of the wizards and message boxes that the
// script opens. Nothing calls a handler directly.
//
//     AppTesting::WizardOnScreen f({disk1, disk2});
//     f.ClickStartPageLink(2);            // "Add New Disk"
//     f.WaitForStep(0);
//     f.Keys(AppTesting::Alt('n'));
//     f.WaitForStep(4);
//     f.Check([&] { EXPECT_EQ(...); });
//     f.Run();
//
// Message boxes are the widget library's scripted ones: they record their request and answer
// as `dialogs.boxAnswer` says. A run that stops making progress is ended (Escape typed until
// the loops are left) and reported as a failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dravo_app.h"
#include "graphics/display/testing/open_display.h"
#include "graphics/keyboard/testing/typed_keys.h"
#include "platform/power.h"
#include "platform/testing/manual_clock.h"
#include "processor/diskadm/testing/image_computer.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "toolkit/testing/scoped_env.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

class FXQWizardDialog;
class FXWindow;

namespace MdiTesting {
class ScopedRootMdiClient;
}

namespace AppTesting {

// Console scan codes: the text typed, Alt with a letter, single keys (the keyboard tests' helpers).
using key_testing::Alt;
using key_testing::Key;
using key_testing::Typed;
inline constexpr uint8_t kReturn = 0x1C;
inline constexpr uint8_t kEscape = 0x01;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kBackspace = 0x0E;

// The application of the program, whose loop plays the fixture's script when it goes idle.
class ScriptedDravoApp : public DravoApp {
public:
    void runOneEvent() override;
    // The settings in a file of the test's sandbox, not beside the test's executable.
    FXRegistry* createRegistry() override;
    // Plays one step; true when the loop should look again at once (nothing was queued).
    std::function<bool()> onIdle;
    FXString settingsFile;
};

class WizardOnScreen {
public:
    // The disks are an emulated computer's image disks, or (kLocal) loop devices of the
    // sandbox's local computer.
    explicit WizardOnScreen(
        const std::vector<DaProcessorTesting::ImageDisk>& disks,
        DaProcessorTesting::ComputerKind kind = DaProcessorTesting::ComputerKind::kEmulated);
    ~WizardOnScreen();
    WizardOnScreen(const WizardOnScreen&) = delete;
    WizardOnScreen& operator=(const WizardOnScreen&) = delete;

    // ---- The script
    void Keys(const std::vector<uint8_t>& bytes);
    // Waits until the condition holds (looked at each time the loop goes idle).
    void WaitFor(const std::string& what, std::function<bool()> condition);
    // Waits until the shown wizard is at the step.
    void WaitForStep(int32_t step);
    // Moves the pointer to the centre of the window the finder gives (waiting until it gives
    // one that is shown and enabled), then presses and releases the left button.
    void Click(const std::string& what, std::function<FXWindow*()> find);
    // Moves the pointer to the point the function gives (waiting while it gives none), then
    // presses and releases the left button.
    void ClickAt(const std::string& what, std::function<bool(int32_t& x, int32_t& y)> point);
    // Moves the pointer to the first point, presses the left button, moves it (held) to the
    // second point and releases it there; each function is asked again while it gives none.
    void DragAt(const std::string& what, std::function<bool(int32_t& x, int32_t& y)> from,
                std::function<bool(int32_t& x, int32_t& y)> to);
    // Clicks the shown window whose caption (mnemonic marks removed) is the text.
    void ClickCaption(const std::string& caption);
    // Clicks the n-th link (1-based) of the main window's start page.
    void ClickStartPageLink(int32_t n);
    // Clicks the size page's "Partition size:" field, clears it and types the text, then Enter.
    void TypeSize(const std::string& size);
    // In the focused text field: End, `erase` backspaces, then the keys.
    void Retype(const std::vector<uint8_t>& keys, int erase);
    // Runs the function at this point of the script.
    void Check(std::function<void()> check);
    // Shows the main window and plays the script to its end; the loops the script opened
    // must have ended by then.
    void Run();

    // ---- Finders and state
    // The shown, enabled window under `under` (the root when null) with the caption.
    FXWindow* FindCaption(const std::string& caption, FXWindow* under = nullptr) const;
    // The size page's size field, or null.
    FXWindow* SizeField() const;
    // The first window of the class shown in the wizard (depth first), or null.
    template <class Control>
    Control* ShownInWizard() const {
        Control* found = nullptr;
        (void)FindInWizard([&found](FXWindow* w) {
            found = dynamic_cast<Control*>(w);
            return found != nullptr;
        });
        return found;
    }
    // The first window shown in the wizard for which the test holds, or null.
    FXWindow* FindInWizard(const std::function<bool(FXWindow*)>& test) const;
    // The first shown window under the root that the function accepts, or null.
    FXWindow* FindShown(const std::function<bool(FXWindow*)>& accept) const;
    // The wizard shown now, or null.
    FXQWizardDialog* Wizard() const;
    // The steps the wizard showed, in order (recorded each time the loop went idle).
    const std::vector<int32_t>& StepsShown() const { return steps_; }
    // The journal's length (PendingCount) when each of those steps was first seen.
    const std::vector<int32_t>& PendingAtSteps() const { return pending_; }
    // The journal's length as DA_OPLIST_NEXT walks it; -1 while the layer holds an open edit
    // that reading it would end (the journal changed since the model was last replayed).
    static int32_t PendingCount();
    // Loads the keyboard layout with dead keys (acute on the apostrophe key: ' then e types
    // U+00E9).
    void UseDeadKeys();
    // The application's settings file (in the images' sandbox; written when the application
    // saves its settings).
    std::string SettingsFile() const;
    // Copies of the images as they are now, and whether image n (1-based) is `cmp`-identical
    // to its copy.
    void KeepCopies();
    bool SameAsCopy(uint32_t n);
    // The copy KeepCopies made of image n (1-based).
    std::string Copy(uint32_t n) const;
    // The texts of the message boxes shown.
    std::vector<std::string> BoxTexts();

    Platform::ScopedManualClock clock{100000};
    ToolkitTesting::ScopedEnv noDir{"FXDIR", nullptr};
    Platform::PowerRecorder power;
    Platform::ScopedPowerSeam powerSeam{power};
    // The file systems' planning, formatting and checks, as the program's layer uses them,
    // installed before the layer starts, with the file-system processors registered as the
    // program's application registers them before any scan (the image computer below scans
    // before the application is made); what was installed before comes back when the fixture
    // goes.
    struct ContentService {
        ContentService() {
            resizer::InstallContentService();
            (void)da_register_fs_processors();
            (void)da_register_more_fs_processors();
        }
        resizer::Testing::ServiceScope previous;
    } contentService;
    // The images' sandbox is the path root; the framebuffer's node is made under it.
    DaProcessorTesting::ImageComputer computer;
    gr_testing::OpenDisplay display;
    ScriptedDravoApp app;
    WidgetlibTesting::ScriptedDialogs dialogs;
    std::unique_ptr<WidgetlibTesting::ScopedScriptedDialogs> installed;
    FXWindow* root = nullptr;
    std::unique_ptr<MdiTesting::ScopedRootMdiClient> desktop;
    std::vector<std::string> failures;

private:
    struct Step {
        std::string what;
        // 0: waiting, nothing done; 1: input queued, the step goes on; 2: input queued, the
        // step is done; 3: done without input.
        std::function<int()> play;
    };
    bool playNext();
    // A click at the point, or (with dragTo) a drag from it.
    void PointerStep(const std::string& what, std::function<bool(int32_t&, int32_t&)> point,
                     std::function<bool(int32_t&, int32_t&)> dragTo);
    void recordStep();

    std::vector<Step> script_;
    size_t next_ = 0;
    std::vector<int32_t> steps_;
    std::vector<int32_t> pending_;
    std::atomic<bool> gaveUp_{false};
    // What the step playing now waits for, for the report of a run that stood still.
    std::string waiting_;
};

}  // namespace AppTesting
