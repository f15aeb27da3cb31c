// The file dialog over a sandbox folder made by the shell: generated names and new folders
// against ls and stat, names that are not one entry refused with 651, the recursive delete that
// leaves what links point at untouched (find listing and sha256sum of the outside trees), a link
// deleted as the link alone, OK enabled only for what the options accept and 698 for a folder,
// the work directory kept in the settings (read by Python's configparser) and opened by the
// next dialog, and the dialog's minimum size.
#include "widgetlib/filedialog/fxq_file_selector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "common/file/posix_dir.h"
#include "graphics/context/testing/magick.h"
#include "graphics/keyboard/testing/typed_keys.h"
#include "tests/support/loop_device.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/widgets/fx_text_field.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/filebrowser/testing/file_tree.h"
#include "widgetlib/filedialog/fxq_file_name_field.h"
#include "widgetlib/filedialog/fxq_operation_dialog.h"

namespace {
namespace CORVALEN_UNIT {

using FileBrowserTesting::Output;
using FileBrowserTesting::Quote;
using FileBrowserTesting::Utf8;
using FileBrowserTesting::Wide;
using Selector = FXQFileSelector;

// Answers the next modal dialog at the next chore: its first text field gets the text (when
// given), then OK or Cancel. With a step it runs the step instead, once.
class Answerer : public FXObject {
    FXDECLARE(Answerer)
public:
    int32_t onChore(FXObject*, FXSelector, void*) {
        if (step) {
            // Taken out first: the step may set the next one (or clear it) while it runs.
            std::function<void()> run;
            run.swap(step);
            run();
            return 1;
        }
        FXWindow* modal = FXAppCore::instance()->getModalWindow();
        if (modal == nullptr) {
            return 1;
        }
        ++answered;
        if (auto* dialog = dynamic_cast<FXQOperationDialog*>(modal); dialog != nullptr) {
            shownText = FindField(dialog) != nullptr ? Utf8(FindField(dialog)->getText()) : "";
            if (FXTextField* field = FindField(dialog); field != nullptr && typed != nullptr) {
                field->setText(Wide(*typed));
            }
        }
        (void)modal->handle(this, FXSEL(SEL_COMMAND, accept ? ID_ACCEPT : ID_CANCEL), nullptr);
        return 1;
    }
    static FXTextField* FindField(FXWindow* window) {
        for (FXWindow* c = window->getFirst(); c != nullptr; c = c->getNext()) {
            if (auto* field = dynamic_cast<FXTextField*>(c); field != nullptr) {
                return field;
            }
            if (FXTextField* inner = FindField(c); inner != nullptr) {
                return inner;
            }
        }
        return nullptr;
    }
    bool accept = true;
    const std::string* typed = nullptr;
    std::function<void()> step;
    std::string shownText;
    int answered = 0;
};
const FXMapEntry AnswererMap[] = {FXMAPFUNC(SEL_CHORE, 0, Answerer::onChore)};
FXIMPLEMENT(Answerer, FXObject, AnswererMap, ARRAYNUMBER(AnswererMap))

std::string Filled(uint32_t number, const std::string& first, const std::string& second = "") {
    std::string text = Utf8(FXString(catalog_message(number)));
    for (const auto& [mark, fill] : {std::pair<std::string, std::string>{"{0}", first},
                                     std::pair<std::string, std::string>{"{1}", second}}) {
        const size_t at = text.find(mark);
        if (at != std::string::npos) {
            text.replace(at, 3, fill);
        }
    }
    return text;
}

struct FileDialog : ::testing::Test {
    void SetUp() override {
        top = box.File("top");
        TestSupport::ShellChecked("mkdir -p " + Quote(top));
        top = Output("readlink -f " + Quote(top), true);
    }
    void TearDown() override {
        CloseDialog();
        screen.Settle();
    }
    // Opens a dialog over a browser in the folder; unless keepWorkDirectory, the dialog then
    // goes back to that folder from the one the last dialog left in the settings.
    void Open(uint32_t options, const std::string& folder, bool keepWorkDirectory = false) {
        directory = std::make_unique<posix_dir>(folder);
        browser = FXQFileBrowser::create(directory.get(), &screen.app, nullptr, 0);
        browser->openDirectory(directory.get(), false);
        screen.Settle();
        dialog = new FXQFileDialog(screen.Shell(), options, browser.Get(), FXString(), 0x320000);
        dialog->create();
        dialog->show();
        if (!keepWorkDirectory) {
            browser->openDirectory(directory.get(), false);
        }
        screen.Settle();
    }
    void CloseDialog() {
        if (dialog != nullptr) {
            dialog->destroy();
            delete dialog;
            dialog = nullptr;
        }
        browser.Reset();
        screen.Settle();
    }
    Selector* selector() const { return dialog->getSelector(); }
    // Sends the command while the answerer stands ready for the dialog it opens.
    void Command(uint32_t id, bool accept = true, const std::string* typed = nullptr) {
        answerer.accept = accept;
        answerer.typed = typed;
        answerer.answered = 0;
        FXAppCore::instance()->addChore(&answerer, 0);
        (void)selector()->handle(nullptr, FXSEL(SEL_COMMAND, id), nullptr);
        screen.Settle();
    }
    // Makes the item current; with notify as a view does when the user picks it, so that
    // the selector follows.
    void Select(const std::string& name, bool notify = false) {
        (void)browser->selectFilePath(Wide(name), notify);
        ASSERT_NE(browser->getCurrentFileItem(), nullptr);
        screen.Settle();
    }
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const FXQMessageBox::Request& request : screen.dialogs.requests) {
            out.push_back(Utf8(request.text));
        }
        return out;
    }
    // In a folder holding "file" and "folder" that may not be written: a new folder gives 651,
    // deleting the file 659 and the folder 657.
    void ExpectCreateAndDeleteRefused(const std::string& folder) {
        Open(Selector::FILESELECTOR_TOOLBAR, folder);
        const std::string folderText = Utf8(browser->getDisplayName(browser->getCurrentFolder()));
        Command(Selector::ID_NEW_FOLDER);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], Filled(651, "New Folder", folderText));
        struct Case {
            const char* name;
            uint32_t message;
        };
        for (const Case& c : {Case{"file", 659}, Case{"folder", 657}}) {
            SCOPED_TRACE(c.name);
            screen.dialogs.requests.clear();
            browser->openDirectory(directory.get(), false);
            Select(c.name);
            const std::string itemText = Utf8(browser->getDisplayName(browser->getCurrentItem()));
            Command(Selector::ID_DELETE);
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0], Filled(c.message, itemText));
        }
    }
    // ---- Input events only: clicks of the scripted mouse, keys typed on the console.
    // Runs the loop until the input sent has been taken.
    void RunInput() {
        ToolkitTesting::RunQueuedInput([this] { screen.Settle(); });
    }
    // The shown button of the selector that sends the command.
    FXButton* ButtonOf(uint32_t id) const {
        FXButton* found = nullptr;
        const std::function<void(FXWindow*)> walk = [&](FXWindow* window) {
            for (FXWindow* c = window->getFirst(); c != nullptr && found == nullptr;
                 c = c->getNext()) {
                if (auto* button = dynamic_cast<FXButton*>(c);
                    button != nullptr && button->getTarget() == selector() &&
                    button->getSelector() == id && button->shown()) {
                    found = button;
                }
                walk(c);
            }
        };
        walk(selector());
        return found;
    }
    // Moves the pointer to the window's centre on the screen and clicks; `inModal` (when given)
    // runs at the first idle moment after the release, inside a modal loop the click opens.
    void ClickOn(FXWindow* window, std::function<void()> inModal = nullptr) {
        ASSERT_NE(window, nullptr);
        int32_t x = 0;
        int32_t y = 0;
        screen.root->translateCoordinatesFrom(x, y, window, window->getWidth() / 2,
                                              window->getHeight() / 2);
        ToolkitTesting::StepPointerTo(
            *screen.display.mouse, [this] { RunInput(); }, x, y, 0);
        ASSERT_TRUE(screen.display.mouse->SendPs2(Platform::kMouseLeft, 0, 0));
        RunInput();
        if (inModal) {
            answerer.step = std::move(inModal);
            FXAppCore::instance()->addChore(&answerer, 0);
        }
        ASSERT_TRUE(screen.display.mouse->SendPs2(0, 0, 0));
        RunInput();
        answerer.step = nullptr;
    }
    // Types the keys into the operation dialog shown modally now (recording its field's
    // proposal first); the dialog's own loop takes them.
    std::function<void()> TypeIntoOperationDialog(std::vector<uint8_t> keys) {
        return [this, keys] {
            auto* shown =
                dynamic_cast<FXQOperationDialog*>(FXAppCore::instance()->getModalWindow());
            ASSERT_NE(shown, nullptr) << "no operation dialog";
            FXTextField* field = Answerer::FindField(shown);
            answerer.shownText = field != nullptr ? Utf8(field->getText()) : "";
            ++answerer.answered;
            EXPECT_TRUE(screen.display.console.Type(keys));
        };
    }

    std::string Name() const {
        const FXQFileBrowserItem* item = browser->getCurrentFileItem();
        return item != nullptr ? Utf8(item->getEntryName()) : std::string();
    }

    TestSupport::Sandbox box;
    std::string top;
    WidgetlibTesting::QuelmarOnScreen screen{Platform::FramebufferMode::Standard(16, 800, 600),
                                             box.File("settings")};
    MdiTesting::ScopedRootMdiClient desktop{screen.root, 800, 600};
    std::unique_ptr<posix_dir> directory;
    Processor::ObjectRef<FXQFileBrowser> browser;
    FXQFileDialog* dialog = nullptr;
    Answerer answerer;
};

TEST_F(FileDialog, GeneratedNamesAreTheFirstFreeOnes) {
    struct Case {
        const char* existing;
        const char* expected;
    };
    int made = 0;
    for (const Case& c : {Case{"", "untitled"}, Case{"untitled", "untitled(1)"},
                          Case{"untitled 'untitled(1)'", "untitled(2)"},
                          Case{"untitled 'untitled(2)'", "untitled(1)"}}) {
        SCOPED_TRACE(c.existing);
        const std::string folder = top + "/g" + std::to_string(++made);
        TestSupport::ShellChecked("mkdir -p " + Quote(folder) + " && cd " + Quote(folder) +
                                  " && for f in " + c.existing + "; do touch \"$f\"; done");
        const std::string before = Output("ls -A " + Quote(folder));
        Open(Selector::FILESELECTOR_GENERATE_BUTTON, folder);
        Command(Selector::ID_GENERATE_NAME);
        EXPECT_EQ(Name(), c.expected);
        EXPECT_EQ(Utf8(selector()->getFilePath()), folder + "/" + c.expected);
        // Only proposed: nothing is made on disk.
        EXPECT_EQ(Output("ls -A " + Quote(folder)), before);
        CloseDialog();
    }
}

TEST_F(FileDialog, CreateNewFolderMakesTheProposedNameThenTheNextOne) {
    Open(Selector::FILESELECTOR_TOOLBAR, top);
    Command(Selector::ID_NEW_FOLDER);
    EXPECT_EQ(answerer.answered, 1);
    EXPECT_EQ(answerer.shownText, "New Folder");
    EXPECT_EQ(Output("stat -c %F " + Quote(top + "/New Folder"), true), "directory");
    // The new folder became the current one; go back up and make the next.
    browser->openDirectory(directory.get(), false);
    Command(Selector::ID_NEW_FOLDER);
    EXPECT_EQ(answerer.shownText, "New Folder(1)");
    EXPECT_EQ(Output("stat -c %F " + Quote(top + "/New Folder(1)"), true), "directory");
    EXPECT_TRUE(Boxes().empty());
    // Cancel makes nothing.
    browser->openDirectory(directory.get(), false);
    const std::string before = Output("ls -A " + Quote(top));
    Command(Selector::ID_NEW_FOLDER, false);
    EXPECT_EQ(Output("ls -A " + Quote(top)), before);
    EXPECT_TRUE(Boxes().empty());
}

// The same by input events alone: the toolbar's "Create new folder" button clicked where it is
// on the screen, the proposal taken with Enter, then a typed name; the folders are there as
// stat sees them.
TEST_F(FileDialog, ByClicksAndKeysNewFoldersAreMade) {
    constexpr uint8_t kReturn = 0x1C;
    constexpr uint8_t kBackspace = 0x0E;
    constexpr uint8_t kEnd = 107;
    Open(Selector::FILESELECTOR_TOOLBAR, top);
    ClickOn(ButtonOf(Selector::ID_NEW_FOLDER), TypeIntoOperationDialog(key_testing::Key(kReturn)));
    EXPECT_EQ(answerer.answered, 1);
    EXPECT_EQ(answerer.shownText, "New Folder");
    EXPECT_EQ(Output("stat -c %F " + Quote(top + "/New Folder"), true), "directory");
    CloseDialog();

    Open(Selector::FILESELECTOR_TOOLBAR, top);
    // End, then the proposal erased.
    std::vector<uint8_t> keys = key_testing::Key(kEnd);
    for (int i = 0; i < 16; ++i) {
        const std::vector<uint8_t> erase = key_testing::Key(kBackspace);
        keys.insert(keys.end(), erase.begin(), erase.end());
    }
    for (const std::vector<uint8_t>& part :
         {key_testing::Typed("Backup 2"), key_testing::Key(kReturn)}) {
        keys.insert(keys.end(), part.begin(), part.end());
    }
    answerer.answered = 0;
    ClickOn(ButtonOf(Selector::ID_NEW_FOLDER), TypeIntoOperationDialog(keys));
    EXPECT_EQ(answerer.answered, 1);
    EXPECT_EQ(answerer.shownText, "New Folder(1)");
    EXPECT_EQ(Output("stat -c %F " + Quote(top + "/Backup 2"), true), "directory");
    EXPECT_EQ(Output("ls -A " + Quote(top), true), "Backup 2\nNew Folder");
    EXPECT_TRUE(Boxes().empty());
}

// "Generate Name" clicked on the screen gives untitled, untitled(1), untitled(2) once each is
// there (made by the shell, as ls shows them); OK clicked then accepts the dialog with the name.
TEST_F(FileDialog, ByClicksGenerateNameAndOk) {
    Open(Selector::FILESELECTOR_GENERATE_BUTTON, top);
    for (const char* expected : {"untitled", "untitled(1)", "untitled(2)"}) {
        SCOPED_TRACE(expected);
        ClickOn(ButtonOf(Selector::ID_GENERATE_NAME));
        EXPECT_EQ(Utf8(selector()->getFilePath()), top + "/" + expected);
        TestSupport::ShellChecked("touch " + Quote(top + "/" + expected));
        browser->openDirectory(directory.get(), false);
        screen.Settle();
    }
    EXPECT_EQ(Output("ls -A " + Quote(top), true), "untitled\nuntitled(1)\nuntitled(2)");
    ClickOn(ButtonOf(Selector::ID_GENERATE_NAME));
    EXPECT_EQ(Utf8(selector()->getFilePath()), top + "/untitled(3)");
    // OK by click: the dialog accepts (and hides) with the generated name as its path (the
    // accept's resynchronisation used to drop the name, which is in no folder yet).
    ASSERT_TRUE(dialog->shown());
    EXPECT_TRUE(selector()->getAcceptButton()->isEnabled());
    ClickOn(selector()->getAcceptButton());
    EXPECT_FALSE(dialog->shown());
    EXPECT_EQ(Utf8(dialog->getFilePath()), top + "/untitled(3)");
    EXPECT_TRUE(Boxes().empty());
}

// OK clicked on the screen, as the options decide: refused (the dialog stays shown) or taken
// (hidden, with the item's path); a folder accepted with validation shows 698 and stays.
TEST_F(FileDialog, ClickingOkFollowsWhatTheOptionsAccept) {
    TestSupport::ShellChecked("cd " + Quote(top) + " && mkdir folder && echo a > file");
    struct Case {
        uint32_t options;
        const char* name;
        bool accepted;
        uint32_t message;  // the box shown, or 0
    };
    for (const Case& c :
         {Case{0, "folder", false, 0}, Case{Selector::FILESELECTOR_FOLDERS, "folder", true, 0},
          Case{Selector::FILESELECTOR_FOLDERS | Selector::FILESELECTOR_VALIDATE, "folder", false,
               698},
          Case{0, "file", true, 0}, Case{Selector::FILESELECTOR_MUST_EXIST, "none", false, 0},
          Case{0, "none", true, 0}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.options));
        screen.dialogs.requests.clear();
        Open(c.options, top);
        Select(c.name, true);
        ClickOn(ButtonOf(Selector::ID_ACCEPT));

        EXPECT_EQ(!dialog->shown(), c.accepted);
        EXPECT_EQ(Boxes(), c.message == 0 ? std::vector<std::string>{}
                                          : std::vector<std::string>{Filled(c.message, "")});
        if (c.accepted) {
            EXPECT_EQ(FileBrowserTesting::Trimmed(Utf8(dialog->getFilePath())), top + "/" + c.name);
        }
        CloseDialog();
    }
}

// "Delete file" clicked on the screen: Escape keeps everything; confirmed with Enter, the folder
// goes with what is below it, and the outside tree a link inside pointed at stays as it was
// (find listing, sha256sum).
TEST_F(FileDialog, ByClickDeleteRemovesTheFolderOnly) {
    constexpr uint8_t kReturn = 0x1C;
    constexpr uint8_t kEscape = 0x01;
    TestSupport::ShellChecked("cd " + Quote(top) +
                              " && mkdir -p outdir victim/deep && echo keep > outdir/a"
                              " && ln -s ../../outdir victim/deep/to_dir && echo x > victim/f");
    const std::string listing =
        "cd " + Quote(top) + " && find outdir -printf '%y %p %s\\n' | sort && sha256sum outdir/a";
    const std::string before = Output(listing);
    Open(Selector::FILESELECTOR_TOOLBAR, top);
    Select("victim");
    // Escape answers no: nothing goes.
    ClickOn(ButtonOf(Selector::ID_DELETE), TypeIntoOperationDialog(key_testing::Key(kEscape)));
    EXPECT_EQ(answerer.answered, 1);
    EXPECT_EQ(Output("ls -A " + Quote(top), true), "outdir\nvictim");
    answerer.answered = 0;
    ClickOn(ButtonOf(Selector::ID_DELETE), TypeIntoOperationDialog(key_testing::Key(kReturn)));
    EXPECT_EQ(answerer.answered, 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_NE(TestSupport::Shell("test -e " + Quote(top + "/victim")), 0);
    EXPECT_EQ(Output(listing), before);
    EXPECT_EQ(Output("ls -A " + Quote(top), true), "outdir");
}

// With a browser that chooses several items: OK is enabled by a checked item, not by the
// current one, and a click on it is taken only once an item is selected.
TEST_F(FileDialog, SeveralItemsEnableAndTakeOk) {
    constexpr uint32_t kSeveral = 0x10;
    TestSupport::ShellChecked("cd " + Quote(top) + " && echo a > a && echo b > b");
    Open(0, top);
    browser->setOptions(browser->getOptions() | kSeveral);
    Select("a");
    browser->clearSet(FXQBrowser::SET_SELECTED, true);
    browser->clearSet(FXQBrowser::SET_CHECKED, true);
    screen.Settle();
    selector()->sendUpdate(0xFFFFFFFFu);
    EXPECT_FALSE(selector()->getAcceptButton()->isEnabled());
    const std::unique_ptr<FXQBrowserItem> b(
        browser->findItem(browser->getCurrentFolder(), Wide("b")));
    ASSERT_NE(b, nullptr);
    browser->setItemInSet(FXQBrowser::SET_CHECKED, b.get(), true, true);
    screen.Settle();
    selector()->sendUpdate(0xFFFFFFFFu);
    EXPECT_TRUE(selector()->getAcceptButton()->isEnabled());
    // Checked, nothing selected: refused.
    ClickOn(ButtonOf(Selector::ID_ACCEPT));
    EXPECT_TRUE(dialog->shown());
    browser->setItemInSet(FXQBrowser::SET_SELECTED, b.get(), true, true);
    screen.Settle();
    ClickOn(ButtonOf(Selector::ID_ACCEPT));
    EXPECT_FALSE(dialog->shown());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FileDialog, ANameThatIsNotOneEntryIsRefused) {
    TestSupport::ShellChecked("mkdir -p " + Quote(top + "/inner"));
    Open(Selector::FILESELECTOR_TOOLBAR, top);
    const std::string before = Output("find " + Quote(box.path()) + " -printf '%y %p\\n' | sort");
    for (const std::string name : {"/", ".", "..", "inner/deeper", "../outside", ""}) {
        SCOPED_TRACE(name);
        screen.dialogs.requests.clear();
        browser->openDirectory(directory.get(), false);
        Command(Selector::ID_NEW_FOLDER, true, &name);
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0],
                  Filled(651, name, Utf8(browser->getDisplayName(browser->getCurrentFolder()))));
        EXPECT_EQ(Output("find " + Quote(box.path()) + " -printf '%y %p\\n' | sort"), before);
    }
}

TEST_F(FileDialog, DeletingAFolderLeavesWhatItsLinksPointAt) {
    // Outside trees: a folder and a file, reached from inside by symbolic links, and a file
    // with a hard link inside.
    TestSupport::ShellChecked(
        "cd " + Quote(top) +
        " && mkdir -p outdir/sub victim/deep && echo keep > outdir/sub/a && echo file > outfile"
        " && echo hard > hardsrc && ln -s ../outdir victim/to_dir && ln -s ../outfile "
        "victim/deep/to_file && ln hardsrc victim/hard && echo x > victim/deep/plain");
    const std::string listing = "cd " + Quote(top) +
                                " && find outdir outfile hardsrc -printf '%y %p %s\\n' | sort"
                                " && sha256sum outfile outdir/sub/a hardsrc";
    const std::string before = Output(listing);
    Open(Selector::FILESELECTOR_TOOLBAR, top);
    Select("victim");
    Command(Selector::ID_DELETE);
    EXPECT_EQ(answerer.answered, 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_NE(TestSupport::Shell("test -e " + Quote(top + "/victim")), 0);
    EXPECT_EQ(Output(listing), before);
}

TEST_F(FileDialog, DeletingALinkRemovesTheLinkOnly) {
    TestSupport::ShellChecked("cd " + Quote(top) +
                              " && mkdir -p target/in && echo t > target/in/f && echo f > tfile"
                              " && mkdir links && ln -s ../target links/dirlink"
                              " && ln -s ../tfile links/filelink");
    const std::string listing = "cd " + Quote(top) +
                                " && find target tfile -printf '%y %p %s\\n' | sort"
                                " && sha256sum tfile target/in/f";
    const std::string before = Output(listing);
    Open(Selector::FILESELECTOR_TOOLBAR, top + "/links");
    for (const char* link : {"dirlink", "filelink"}) {
        SCOPED_TRACE(link);
        Select(link);
        Command(Selector::ID_DELETE);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_NE(TestSupport::Shell("test -L " + Quote(top + "/links/" + link)), 0);
        EXPECT_EQ(Output(listing), before);
    }
    EXPECT_EQ(Output("ls -A " + Quote(top + "/links")), "");
}

TEST_F(FileDialog, OkFollowsWhatTheOptionsAccept) {
    TestSupport::ShellChecked("cd " + Quote(top) + " && mkdir folder && echo a > file");
    struct Case {
        uint32_t options;
        const char* name;
        bool enabled;
    };
    for (const Case& c :
         {Case{0, "folder", false}, Case{Selector::FILESELECTOR_FOLDERS, "folder", true},
          Case{0, "file", true}, Case{Selector::FILESELECTOR_MUST_EXIST, "none", false},
          Case{0, "none", true}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.options));
        Open(c.options, top);
        Select(c.name);
        selector()->sendUpdate(0xFFFFFFFFu);
        ASSERT_NE(selector()->getAcceptButton(), nullptr);
        EXPECT_EQ(selector()->getAcceptButton()->isEnabled(), c.enabled);
        CloseDialog();
    }
}

TEST_F(FileDialog, AcceptingAFolderWithValidationShows698AndStaysOpen) {
    TestSupport::ShellChecked("mkdir " + Quote(top + "/folder"));
    Open(Selector::FILESELECTOR_FOLDERS | Selector::FILESELECTOR_VALIDATE, top);
    Select("folder");
    EXPECT_EQ(selector()->handle(nullptr, FXSEL(SEL_COMMAND, Selector::ID_ACCEPT), nullptr), 0);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Filled(698, ""));
    EXPECT_TRUE(dialog->shown());
}

TEST_F(FileDialog, TheWorkDirectoryIsWhereTheNextDialogOpens) {
    TestSupport::ShellChecked("mkdir -p " + Quote(top + "/work/here"));
    Open(0, top);
    auto* here = browser->createItemForPath(browser->getCurrentFolder(), Wide("work/here"));
    ASSERT_NE(here, nullptr);
    browser->setCurrentFolder(here, false);
    delete here;
    CloseDialog();
    ASSERT_TRUE(screen.app.reg()->write());
    box.WriteFile("read.py",
                  "import configparser, sys\n"
                  "c = configparser.RawConfigParser(delimiters=('=',))\n"
                  "c.optionxform = str\n"
                  "c.read(sys.argv[1])\n"
                  "for s in c.sections():\n"
                  "    if 'WorkDirectory' in c[s]:\n"
                  "        print(s, c[s]['WorkDirectory'])\n");
    const std::string written =
        Output("python3 " + Quote(box.File("read.py")) + " " + Quote(box.File("settings")), true);
    EXPECT_NE(written.find(top + "/work/here"), std::string::npos) << written;
    // The next dialog starts elsewhere and opens there.
    Open(0, top, true);
    const FXQFileBrowserItem* folder = fxqFileItem(browser->getCurrentFolder());
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(FileBrowserTesting::Trimmed(Utf8(folder->getPath())), top + "/work/here");
    EXPECT_NE(folder->getFlags() & FXQFileBrowserItem::WORK_DIRECTORY, 0u);
}

TEST_F(FileDialog, NeverSmallerThan500By380) {
    Open(0, top);
    dialog->resize(100, 100);
    EXPECT_GE(dialog->getWidth(), 500);
    EXPECT_GE(dialog->getHeight(), 380);
    EXPECT_EQ(Utf8(dialog->getTitle()), Utf8(FXString(catalog_message(105))));
}

TEST_F(FileDialog, TheSelectorsOkAndCancelEndTheDialog) {
    TestSupport::ShellChecked("echo a > " + Quote(top + "/file"));
    for (const uint32_t button : {uint32_t{Selector::ID_ACCEPT}, uint32_t{Selector::ID_CANCEL}}) {
        SCOPED_TRACE(button);
        Open(0, top);
        Select("file");
        dialog->destroy();
        answerer.step = [&] {
            (void)selector()->handle(nullptr, FXSEL(SEL_COMMAND, button), nullptr);
        };
        FXAppCore::instance()->addChore(&answerer, 0);
        const int32_t result = dialog->execute(PLACEMENT_SCREEN);
        EXPECT_EQ(result, button == Selector::ID_ACCEPT ? 1 : 0);
        EXPECT_EQ(Utf8(dialog->getFilePath()), top + "/file");
        answerer.step = nullptr;
        dialog->create();
        CloseDialog();
    }
}

// The same by clicks on the screen: OK or Cancel clicked from inside the dialog's own modal
// loop ends `execute` with 1 or 0, and the dialog is hidden. The dialog is destroyed while
// shown before it is executed, as above: its new frame must show, or the click finds no dialog
// on the screen and the modal loop never ends.
TEST_F(FileDialog, ClickingOkOrCancelEndsExecute) {
    TestSupport::ShellChecked("echo a > " + Quote(top + "/file"));
    for (const uint32_t button : {uint32_t{Selector::ID_ACCEPT}, uint32_t{Selector::ID_CANCEL}}) {
        SCOPED_TRACE(button);
        Open(0, top);
        Select("file", true);
        dialog->destroy();
        bool clicked = false;
        answerer.step = [&] {
            ASSERT_EQ(FXAppCore::instance()->getModalWindow(), dialog);
            ClickOn(ButtonOf(button));
            clicked = true;
            if (dialog->shown()) {
                // Ends the loop so that a failing click fails the test instead of hanging it.
                ADD_FAILURE() << "the click did not end the dialog";
                FXAppCore::instance()->stopModal(dialog, -1);
            }
        };
        FXAppCore::instance()->addChore(&answerer, 0);
        const int32_t result = dialog->execute(PLACEMENT_SCREEN);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(result, button == Selector::ID_ACCEPT ? 1 : 0);
        EXPECT_FALSE(dialog->shown());
        EXPECT_EQ(Utf8(dialog->getFilePath()), top + "/file");
        dialog->create();
        CloseDialog();
    }
}

TEST_F(FileDialog, OkRightAfterTypingTakesTheTypedName) {
    TestSupport::ShellChecked("echo a > " + Quote(top + "/typed.img"));
    Open(0, top);
    FXQFileNameField* field = selector()->getNameField();
    ASSERT_NE(field, nullptr);
    field->setText(Wide("typed.img"));
    (void)field->handle(field, FXSEL(SEL_CHANGED, 0), reinterpret_cast<void*>(2));
    ASSERT_TRUE(field->isBusy());
    // No time passes: OK resolves the text itself before it looks at the current item.
    EXPECT_EQ(selector()->handle(nullptr, FXSEL(SEL_COMMAND, Selector::ID_ACCEPT), nullptr), 1);
    EXPECT_FALSE(field->isBusy());
    EXPECT_EQ(Utf8(selector()->getFilePath()), top + "/typed.img");
    EXPECT_TRUE(screen.dialogs.saw("text Processing, please wait..."));
    while (_taskManager::runningCount() != 0) {
        screen.app.unlock(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        screen.app.lock();
        screen.Settle();
    }
}

// On a read-only ext2 volume (made with its content by mkfs.ext2 -d, mounted read-only from a
// loop device): creating a folder says 651, deleting a file 659, deleting a folder 657, and
// the volume's content is as before.
TEST_F(FileDialog, FailuresOnAReadOnlyVolumeAreReported) {
    if (::geteuid() != 0 ||
        TestSupport::Shell("command -v mkfs.ext2 && command -v losetup >/dev/null") != 0) {
        GTEST_SKIP() << "needs root, mkfs.ext2 and losetup";
    }
    const std::string content = box.File("content");
    TestSupport::ShellChecked("mkdir -p " + Quote(content + "/folder/inner") + " && echo a > " +
                              Quote(content + "/file") + " && echo b > " +
                              Quote(content + "/folder/inner/b"));
    const std::string image = box.MakeImage("ro.img", 8 << 20);
    TestSupport::ShellChecked("mkfs.ext2 -q -F -d " + Quote(content) + " " + Quote(image));
    TestSupport::AttachedLoop loop(image, "-r");
    if (loop.device().empty()) {
        GTEST_SKIP() << "no loop device available: " << loop.error();
    }
    const std::string mountPoint = box.File("mnt");
    box.MakeDir("mnt");
    struct Unmount {
        std::string mountPoint;
        ~Unmount() { (void)TestSupport::Shell("umount " + Quote(mountPoint) + " 2>/dev/null"); }
    } unmount{mountPoint};
    if (TestSupport::Shell("mount -o ro " + Quote(loop.device()) + " " + Quote(mountPoint)) != 0) {
        GTEST_SKIP() << "mounting is not permitted here";
    }
    const std::string listing =
        "cd " + Quote(mountPoint) + " && find . -printf '%y %p %s\\n' | sort";
    const std::string before = Output(listing);
    ExpectCreateAndDeleteRefused(mountPoint);
    EXPECT_EQ(Output(listing), before);
    CloseDialog();
}

// A user without the right to write the folder (the test run again under setpriv as an
// unprivileged user, over a folder of root's): 651, 659 and 657, and nothing changes.
TEST_F(FileDialog, AnUnprivilegedUserIsToldTheOperationsFailed) {
    const std::string child = FileBrowserTesting::ChildValue();
    const std::string listing =
        "cd " + Quote(child.empty() ? top : child) + " && find . -printf '%y %p %s\\n' | sort";
    if (child.empty()) {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to drop to another user";
        }
        TestSupport::ShellChecked("cd " + Quote(top) +
                                  " && mkdir -p folder/inner && echo a > file"
                                  " && echo b > folder/inner/b && chmod -R go-w .");
        FileBrowserTesting::OpenForOthers(top);
        const std::string before = Output(listing);
        std::string output;
        EXPECT_TRUE(FileBrowserTesting::RunUnprivileged(
            "FileDialog.AnUnprivilegedUserIsToldTheOperationsFailed", top, &output))
            << output;
        EXPECT_EQ(Output(listing), before);
        return;
    }
    ExpectCreateAndDeleteRefused(child);
}

// The five pictures: the buttons' are 16 x 48 and the dialogs' 32 x 96, and a dialog's icon is
// its button's picture at twice the size (ImageMagick's -sample; the normal and shaded frames,
// the sunken one is shaded from its neighbours at each size); the buttons show them.
TEST_F(FileDialog, TheIconsAreDrawnAndShown) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    CORVALEN_REQUIRE_TOOL("identify");
    const std::string dir = CORVALEN_FILE_SELECTOR_ICON_DIR;
    const auto png = [&](int i) { return dir + "/file_selector_" + std::to_string(i) + ".png"; };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Output("identify -format '%w %h' " + Quote(png(i))), i < 3 ? "16 48" : "32 96");
    }
    for (const auto& [small, large] : {std::pair<int, int>{1, 3}, std::pair<int, int>{0, 4}}) {
        SCOPED_TRACE(large);
        const std::string scaled = box.File("scaled" + std::to_string(large) + ".png");
        const std::string cropped = box.File("cropped" + std::to_string(large) + ".png");
        gr_testing::Convert("'" + png(small) +
                            "' -crop 16x32+0+0 +repage -sample 200% 'PNG32:" + scaled + "'");
        gr_testing::Convert("'" + png(large) + "' -crop 32x64+0+0 +repage 'PNG32:" + cropped + "'");
        EXPECT_EQ(gr_testing::DifferentPixels(scaled, cropped), 0);
    }
    Open(Selector::FILESELECTOR_TOOLBAR | Selector::FILESELECTOR_GENERATE_BUTTON, top);
    int withIcons = 0;
    const std::function<void(FXWindow*)> walk = [&](FXWindow* window) {
        for (FXWindow* c = window->getFirst(); c != nullptr; c = c->getNext()) {
            if (auto* button = dynamic_cast<FXButton*>(c); button != nullptr &&
                                                           button->getTarget() == selector() &&
                                                           button->getIcon() != nullptr) {
                ++withIcons;
            }
            walk(c);
        }
    };
    walk(selector());
    EXPECT_EQ(withIcons, 3);
}

}  // namespace CORVALEN_UNIT
}  // namespace
