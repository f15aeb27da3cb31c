/*
 * Builds a file-choosing panel and the dialog that wraps it: a directory tree with optional
 * toolbar, preview, name field and type filter, all working on one shared browser object that
 * holds the current folder and item. From create() to destroy() the panel is the browser's message
 * target, so a change there first refreshes the accept button and is then passed on to the earlier
 * target. Buttons send their commands to the panel, which generates names, makes folders, deletes
 * entries, or reports accept and cancel to its own target as a non-null or null argument. The
 * dialog turns that argument back into its own accept or cancel command. The last folder is read
 * from settings in create() and stored again in destroy().
 */
#include "widgetlib/filedialog/fxq_file_selector.h"

#include <memory>
#include <string>

#include "common/catalog/message_catalog.h"
#include "common/file/file_object.h"
#include "common/file/remove_tree.h"
#include "common/services/root_directory.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/settings/fx_settings.h"
#include "toolkit/settings/fx_window_settings.h"
#include "toolkit/widgets/fx_matrix.h"
#include "toolkit/widgets/fx_splitter.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/explorer/fxq_explorer_button.h"
#include "widgetlib/explorer/fxq_explorer_toolbar.h"
#include "widgetlib/filedialog/fxq_dialog_parts.h"
#include "widgetlib/filedialog/fxq_dir_tree_list.h"
#include "widgetlib/filedialog/fxq_file_name_field.h"
#include "widgetlib/filedialog/fxq_file_selector_art.h"
#include "widgetlib/filedialog/fxq_operation_dialog.h"
#include "widgetlib/filepreview/fxq_file_preview.h"
#include "widgetlib/widgets/fxq_arrow_frame.h"

namespace {

// Accept has no SEL_UPDATE entry: its enabled state is pushed by sendUpdate() when the browser
// changes, while the other three buttons ask for theirs through the onUpd handlers.
const FXMapEntry FXQFileSelectorMap[] = {
    FXMAPFUNC(SEL_CHANGED, FXQFileSelector::ID_BROWSER, FXQFileSelector::onBrowserChanged),
    FXMAPFUNC(SEL_COMMAND, FXQFileSelector::ID_ACCEPT, FXQFileSelector::onCmdAccept),
    FXMAPFUNC(SEL_COMMAND, FXQFileSelector::ID_CANCEL, FXQFileSelector::onCmdCancel),
    FXMAPFUNC(SEL_COMMAND, FXQFileSelector::ID_NEW_FOLDER, FXQFileSelector::onCmdNewFolder),
    FXMAPFUNC(SEL_COMMAND, FXQFileSelector::ID_DELETE, FXQFileSelector::onCmdDelete),
    FXMAPFUNC(SEL_COMMAND, FXQFileSelector::ID_GENERATE_NAME, FXQFileSelector::onCmdGenerateName),
    FXMAPFUNC(SEL_UPDATE, FXQFileSelector::ID_NEW_FOLDER, FXQFileSelector::onUpdNewFolder),
    FXMAPFUNC(SEL_UPDATE, FXQFileSelector::ID_DELETE, FXQFileSelector::onUpdDelete),
    FXMAPFUNC(SEL_UPDATE, FXQFileSelector::ID_GENERATE_NAME, FXQFileSelector::onUpdGenerateName),
};

const FXMapEntry FXQFileDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQFileDialog::ID_SELECTOR, FXQFileDialog::onCmdSelector),
};

using FXQDialogParts::Msg;
using FXQDialogParts::Shown;

// Numbers handed to Msg() to fetch the texts. File and folder variants of a delete text are
// separate numbers, chosen in onCmdDelete().
constexpr uint32_t kMsgAddress = 45;
constexpr uint32_t kMsgFileName = 97;
constexpr uint32_t kMsgFilesOfType = 98;
constexpr uint32_t kMsgFolderLabel = 99;
constexpr uint32_t kMsgSelectFile = 105;
constexpr uint32_t kMsgCancel = 126;
constexpr uint32_t kMsgNewFolderButton = 132;
constexpr uint32_t kMsgGenerateName = 135;
constexpr uint32_t kMsgDeleteButton = 137;
constexpr uint32_t kMsgOk = 166;
constexpr uint32_t kMsgFolderName = 319;
constexpr uint32_t kMsgNewFolderText = 488;
constexpr uint32_t kMsgNewFolderTitle = 489;
constexpr uint32_t kMsgDeleteFolderText = 491;
constexpr uint32_t kMsgDeleteFolderAsk = 492;
constexpr uint32_t kMsgDeleteFolderTitle = 493;
constexpr uint32_t kMsgDeleteFileText = 494;
constexpr uint32_t kMsgDeleteFileAsk = 495;
constexpr uint32_t kMsgDeleteFileTitle = 496;
constexpr uint32_t kMsgCreateFailed = 651;
constexpr uint32_t kMsgCannotCreateHere = 652;
constexpr uint32_t kMsgDeleteFolderFailed = 657;
constexpr uint32_t kMsgCannotDeleteFolder = 658;
constexpr uint32_t kMsgDeleteFileFailed = 659;
constexpr uint32_t kMsgCannotDeleteFile = 660;
constexpr uint32_t kMsgFullPath = 698;
constexpr uint32_t kMsgNewFolderName = 1509;

// kFill contains the kFillX bit: 0xC00 is 0x400 | 0x800, so it is never necessary to combine the
// two.
constexpr uint32_t kFillX = 0x400;
constexpr uint32_t kFill = 0xC00;
constexpr uint32_t kIconOptions = 0x210;
constexpr FXColor kIconTransparent = 0xFF000000;
constexpr uint32_t kDialogDecorations = 0x320000;
constexpr int32_t kPlacementOwner = 4;
constexpr uint32_t kBrowserMultiSelect = 0x10;
// FXQFileSelector::sendUpdate() ignores its argument, so this value only fills the parameter.
constexpr uint32_t kAllBits = 0xFFFFFFFFu;
constexpr uint32_t kChangeRefresh = 17;
constexpr uint32_t kResolveNow = 0x800;

// Decimal digits are plain ASCII, so widening each char gives the right UTF-16 unit: 12 becomes
// u"12".
FXString Number(uint32_t n) {
    FXString out;
    for (const char c : std::to_string(n)) {
        out += static_cast<char16_t>(c);
    }
    return out;
}

// Callers pass items that may be null and test only the result, so a null result covers both "no
// item" and "not a file item".
const FXQFileBrowserItem* FileItem(const FXQBrowserItem* item) {
    return fxqFileItem(item);
}

// The target of a link item, or the item itself.
const FXQFileBrowserItem* Followed(const FXQFileBrowserItem* item) {
    // Goes one step only, and a link without a target gives null, so the result needs its own null
    // check even when the item was not null.
    if (item != nullptr && item->isLink()) {
        return item->getLinkTarget();
    }
    return item;
}

}  // namespace

// Ties each message map to its class and names the base class, which handles messages the map does
// not list.
FXIMPLEMENT(FXQFileSelector, FXComposite, FXQFileSelectorMap, ARRAYNUMBER(FXQFileSelectorMap))
FXIMPLEMENT(FXQFileDialog, FXDialogBox, FXQFileDialogMap, ARRAYNUMBER(FXQFileDialogMap))

// Construction.

FXQFileSelector::FXQFileSelector(FXComposite* parent, FXQFileBrowser* given, FXObject* target,
                                 uint32_t message, uint32_t options, uint32_t windowOptions)
    : FXComposite(parent, windowOptions), selectorOptions(options) {
    setTarget(target);
    setSelector(message);
    // A browser passed in is used as it is, with the filters and history it already has. Only a
    // browser made here gets a history key, its loaded history and the default filter.
    if (given != nullptr) {
        browser = Processor::ObjectRef<FXQFileBrowser>(given);
    } else {
        // The file namespace of the mount manager.
        std::unique_ptr<rio_dir> root(Common::get_root_directory());
        // The browser receives a borrowed pointer here; root itself is destroyed at the end of
        // this block.
        browser = FXQFileBrowser::create(root.get(), quelmar(), nullptr, 0);
        browser->setHistoryKey(FXString(u"FileHistory"));
        browser->loadHistory();
        (void)browser->setFilters(FXString(u"All files (*)"));
    }
    // Base for generated names until setDefaultName() replaces it; uniqueItem() adds a counter
    // when the name is taken.
    defaultName = FXString(u"untitled");

    // Everything is built below this one frame, because layout() and the default size methods look
    // at getFirst() alone. A second direct child of the selector would be neither placed nor
    // measured.
    auto* main = Shown(new FXVerticalFrame(this, kFill, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
    // The address bar is built only when the name row is switched off, so nameField is set in at
    // most one of the two places. With the name row off and no address bar it stays null, which is
    // why its users test it.
    if ((options & FILESELECTOR_ADDRESS_BAR) != 0 && (options & FILESELECTOR_NO_NAME_ROW) != 0) {
        auto* bar = Shown(new FXQArrowFrame(main));
        Shown(new FXLabel(bar, Msg(kMsgAddress)));
        nameField = Shown(new FXQFileNameField(bar, browser.Get(), 0x80000420u));
    }
    auto* splitter = Shown(new FXSplitter(main, kFill));
    splitter->setSettingsKey(FXString(u"Splitter"));
    treeFrame = Shown(new FXVerticalFrame(splitter, kFill));
    treeFrame->setSettingsKey(FXString(u"TreeListFrame"));
    if ((options & FILESELECTOR_TOOLBAR) != 0) {
        const bool other = (options & FILESELECTOR_TOOLBAR_STYLE) != 0;
        toolbarFrame = Shown(new FXHorizontalFrame(treeFrame, kFillX));
        auto* panel = Shown(new FXQExplorerToolbarPanel(toolbarFrame, 0x800004u, other ? 17u : 1u));
        toolbar = Shown(new FXQExplorerToolbar(panel, browser.Get(), 0x2000000u));
        const uint32_t buttonOptions = other ? 0x2108020u : 0x2000000u;
        const int32_t pad = other ? 5 : 6;
        const struct {
            uint32_t text;
            uint32_t id;
            uint32_t art;
        } kButtons[] = {{kMsgDeleteButton, ID_DELETE, kFileSelectorArtDelete},
                        {kMsgNewFolderButton, ID_NEW_FOLDER, kFileSelectorArtNewFolder}};
        // The buttons have the selector as target, so a click arrives at the onCmd handler and the
        // periodic update at the matching onUpd handler with the same id.
        for (const auto& b : kButtons) {
            auto* button = Shown(new FXQExplorerButton(toolbar, Msg(b.text), icon(b.art), this,
                                                       b.id, buttonOptions, pad, pad, pad, pad, 0));
            if (other) {
                // Keeps the low byte of the style, sets 0x80 and clears 0x2; for example 0x0A
                // becomes 0x8A and then 0x88. Bits above the low byte are dropped.
                button->setTextStyle(((button->getTextStyle() & 0xFF) | 0x80u) & ~0x2u);
            }
        }
    }
    // The two values differ only in the top bit, 0x80000000, which is what
    // FILESELECTOR_SHOW_HIDDEN adds.
    const uint32_t treeOptions =
        (options & FILESELECTOR_SHOW_HIDDEN) != 0 ? 0xb2300c00u : 0x32300c00u;
    auto* treeHolder = Shown(new FXHorizontalFrame(treeFrame, 0x3c00u));
    Shown(new FXQDirTreeList(treeHolder, browser, treeOptions));
    if ((options & FILESELECTOR_PREVIEW) != 0) {
        previewFrame = Shown(new FXHorizontalFrame(splitter, 0x3c00u));
        previewFrame->setSettingsKey(FXString(u"PreviewFrame"));
        Shown(new FXQFilePreviewPanel(previewFrame, browser.Get(), kFill, 0, 0, 270, 400));
    }
    auto* bottom = Shown(new FXHorizontalFrame(main, kFillX, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
    if ((options & FILESELECTOR_NO_NAME_ROW) == 0) {
        auto* matrix = Shown(new FXMatrix(bottom, 2, 0x20420u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4));
        const bool folders = (options & FILESELECTOR_FOLDERS) != 0;
        Shown(
            new FXLabel(matrix, Msg(folders ? kMsgFolderLabel : kMsgFileName), nullptr, 0x100000u));
        // The matrix pairs a label with one field per row. When the generate button is wanted,
        // field and button share a frame so that they still take a single cell and the filter
        // label below stays in its column.
        FXComposite* fieldParent = matrix;
        if ((options & FILESELECTOR_GENERATE_BUTTON) != 0) {
            fieldParent =
                Shown(new FXHorizontalFrame(matrix, 0x401u, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
            auto* generate =
                Shown(new FXButton(fieldParent, FXString(), icon(kFileSelectorArtGenerate), this,
                                   ID_GENERATE_NAME, 0x2202004u, 0, 0, 0, 0, 2, 2, 2, 2));
            // The catalogue text holds several parts separated by tabs. Only one of them is used,
            // as the tip, since the button shows just an icon.
            generate->setTipText(Msg(kMsgGenerateName).section(2, u'\t'));
        }
        nameField = Shown(new FXQFileNameField(fieldParent, browser.Get(), 0x80001421u));
        nameField->setInitial(true);
        if ((options & FILESELECTOR_FILTER) != 0) {
            Shown(new FXLabel(matrix, Msg(kMsgFilesOfType), nullptr, 0x100000u));
            Shown(new FXQFileNameFilter(matrix, browser.Get(), 0x101401u));
        }
    }
    // This flag is read from windowOptions, not from the selector options. Without it there is no
    // OK or Cancel button, acceptButton stays null and sendUpdate() has nothing to do.
    if ((windowOptions & kButtonColumn) != 0) {
        auto* column = Shown(new FXVerticalFrame(bottom, 0x18800u, 0, 0, 0, 0, 10, 0, 0, 0, 4, 4));
        acceptButton = Shown(new FXButton(column, Msg(kMsgOk), nullptr, this, ID_ACCEPT, 0x4106400u,
                                          0, 0, 0, 0, 10, 10, 2, 2));
        Shown(new FXButton(column, Msg(kMsgCancel), nullptr, this, ID_CANCEL, 0x106400u, 0, 0, 0, 0,
                           10, 10, 2, 2));
    }
    show();
}

FXQFileSelector::~FXQFileSelector() {
    // Covers a selector that is deleted without destroy() having run. The browser is reference
    // counted and may outlive this object, so it must not keep a target pointer to it. If someone
    // else has become the target since, that setting is left alone.
    if (browser && browser->getTarget() == this) {
        browser->setTarget(savedTarget, savedMessage);
    }
    // The children go first: they hold references to the browser as well.
    while (getFirst() != nullptr) {
        // Deleting a child unlinks it from its parent, so getFirst() moves on to the next one
        // until none is left.
        delete getFirst();
    }
    browser.Reset();
}

// Gives null when the application object is of another class. icon() and uniqueItem() both have a
// path for that case.
FXQuelmarApp* FXQFileSelector::quelmar() const {
    return dynamic_cast<FXQuelmarApp*>(getApp());
}

// The index must be one of the kFileSelectorArt values, since it goes straight into the art table.
// Without the application the result is null and the button or dialog is built without an icon.
FXIcon* FXQFileSelector::icon(uint32_t index) {
    FXQuelmarApp* app = quelmar();
    if (app == nullptr) {
        return nullptr;
    }
    const FXQFileBrowserArt& art = fxqFileSelectorArt[index];
    return app->getSharedIcon(art.data, kIconOptions, kIconTransparent, false, art.size);
}

// Settings.

FXString FXQFileSelector::readWorkDirectory() {
    const FXString key(u"WorkDirectory");
    // Settings belonging to this window come first, then the SETTINGS section of the application
    // registry. With neither, the result is empty, which create() takes as "no folder to open".
    FXWindowSettings own(*this);
    if (own.isValid()) {
        return own.store()->readStringEntry(own.section(), key, FXString());
    }
    FXSettings* registry = applicationRegistry();
    return registry != nullptr ? registry->readStringEntry(FXString(u"SETTINGS"), key, FXString())
                               : FXString();
}

void FXQFileSelector::writeWorkDirectory(const FXString& path) {
    const FXString key(u"WorkDirectory");
    // Chooses the store in the same order as readWorkDirectory(). The two must stay in step, or a
    // folder written here would not be found at the next create().
    FXWindowSettings own(*this);
    if (own.isValid()) {
        (void)own.store()->writeStringEntry(own.section(), key, path);
        return;
    }
    if (FXSettings* registry = applicationRegistry(); registry != nullptr) {
        (void)registry->writeStringEntry(FXString(u"SETTINGS"), key, path);
    }
}

// Lifecycle.

void FXQFileSelector::create() {
    FXComposite::create();
    (void)browser->handle(this, FXSEL(SEL_CREATE, 0), nullptr);
    // The old target has to be saved before the next line replaces it: onBrowserChanged() forwards
    // to it and destroy() puts it back.
    savedTarget = browser->getTarget();
    savedMessage = browser->getMessage();
    browser->setTarget(this, ID_BROWSER);
    const FXString work = readWorkDirectory();
    if (!work.empty()) {
        browser->openPath(work, true);
        // The flag goes on the folder that is current after openPath(), whichever that is. The
        // browser hands out const items, hence the cast.
        if (auto* folder = const_cast<FXQFileBrowserItem*>(FileItem(browser->getCurrentFolder()));
            folder != nullptr) {
            folder->setFlags(folder->getFlags() | FXQFileBrowserItem::WORK_DIRECTORY);
        }
    }
    // Three starting states are handled. A current file item is refreshed and its details loaded;
    // with no current item either a name is generated, if that option is set, or the current
    // folder itself becomes the current item. A current item that is not a file item is left
    // untouched.
    if (auto* current = const_cast<FXQFileBrowserItem*>(browser->getCurrentFileItem());
        current != nullptr) {
        (void)current->refresh();
        (void)browser->loadDetails(current);
    } else if (browser->getCurrentItem() == nullptr &&
               (selectorOptions & FILESELECTOR_GENERATE_ON_CREATE) != 0) {
        (void)handle(this, FXSEL(SEL_COMMAND, ID_GENERATE_NAME), nullptr);
    } else if (browser->getCurrentItem() == nullptr && browser->getCurrentFolder() != nullptr) {
        (void)browser->updateCurrentItem(browser->getCurrentFolder(), true);
    }
    // Sets the accept button once for the starting state, even if none of the steps above made the
    // browser report a change.
    sendUpdate(kAllBits);
}

void FXQFileSelector::destroy() {
    FXComposite::destroy();
    // From here on browser changes go to the earlier target again and no longer reach this window.
    if (savedTarget != this) {
        browser->setTarget(savedTarget, savedMessage);
    }
    (void)browser->handle(this, FXSEL(SEL_DESTROY, 0), nullptr);
    // Stores whichever folder is current at this point, after accept and cancel alike. Without a
    // current file folder the stored value remains as it was.
    if (const FXQFileBrowserItem* folder = FileItem(browser->getCurrentFolder());
        folder != nullptr) {
        writeWorkDirectory(folder->getPath());
    }
}

// The single main frame gets the whole area. Clearing FLAG_DIRTY marks the layout as done; left
// set, the window would still count as needing one.
void FXQFileSelector::layout() {
    if (FXWindow* main = getFirst(); main != nullptr) {
        main->position(0, 0, getWidth(), getHeight());
    }
    clearFlags(FLAG_DIRTY);
}

int32_t FXQFileSelector::getDefaultWidth() {
    FXWindow* main = getFirst();
    return main != nullptr ? main->getDefaultWidth() : 0;
}

int32_t FXQFileSelector::getDefaultHeight(int32_t width) {
    FXWindow* main = getFirst();
    return main != nullptr ? main->getDefaultHeight(width) : 0;
}

// Works out the state afresh from the browser on each call, so it can be called at any time and in
// any order with other updates.
void FXQFileSelector::sendUpdate(uint32_t) {
    if (acceptButton == nullptr) {
        return;
    }
    bool enable = false;
    // With multiple selection one checked item is enough and the current item is not looked at.
    // Otherwise there must be a current item that passes isAcceptable().
    if ((browser->getOptions() & kBrowserMultiSelect) != 0) {
        enable = !browser->isSetEmpty(FXQBrowser::SET_CHECKED);
    } else {
        const FXQBrowserItem* current = browser->getCurrentItem();
        enable = current != nullptr && isAcceptable(current);
    }
    if (enable) {
        acceptButton->enable();
    } else {
        acceptButton->disable();
    }
}

// Acceptance.

bool FXQFileSelector::isAcceptable(const FXQBrowserItem* item) {
    // The item must not be null, as isFolder() is called on it without a test. For file items
    // isValid() has to run before isFolder(), even where its result goes unused.
    const FXQFileBrowserItem* file = FileItem(item);
    // An item made by name learns its type when it is first loaded.
    const bool exists = file != nullptr && file->isValid();
    if ((selectorOptions & FILESELECTOR_FOLDERS) == 0 && item->isFolder()) {
        return false;
    }
    // For file items, "must exist" settles the answer alone: an existing entry passes without
    // acceptsItem() being asked. Everything else is left to the browser's own check.
    if (file != nullptr && (selectorOptions & FILESELECTOR_MUST_EXIST) != 0) {
        return exists;
    }
    return browser->acceptsItem(item);
}

bool FXQFileSelector::confirmItem(const FXQBrowserItem* item) {
    const FXQFileBrowserItem* file = FileItem(item);
    // Without FILESELECTOR_VALIDATE, or for an item that is not a file item, nothing is asked and
    // the item counts as confirmed.
    if ((selectorOptions & FILESELECTOR_VALIDATE) == 0 || file == nullptr) {
        return true;
    }
    // An entry that exists but is no file, such as a directory, is refused with a message. A name
    // that does not exist yet passes on to the save check.
    if (file->isValid() && !file->isFile()) {
        tell(kMsgFullPath, FXString());
        return false;
    }
    const uint32_t mode = (selectorOptions & FILESELECTOR_CONFIRM_OVERWRITE) != 0
                              ? FXQFileBrowser::SAVE_ASK_OVERWRITE
                              : 0;
    // This call takes no item, so confirmItem() only makes sense for the browser's current item,
    // which is what onCmdAccept() passes.
    return browser->checkSaveTarget(this, mode);
}

FXQBrowserItem* FXQFileSelector::newItem(const FXQBrowserItem* folder) {
    const FXQFileBrowserItem* file = FileItem(folder);
    // Null means the current folder. An existing entry that is not a file is also taken as a place
    // for a new name, while a file or a name not yet on disk gives null. The caller owns the
    // result.
    if (folder == nullptr || (file != nullptr && file->isValid() && !file->isFile()) ||
        (file == nullptr && folder->isFolder())) {
        return uniqueItem(defaultName, FXString(), folder);
    }
    return nullptr;
}

// Accepts exactly one directory entry name: "a.b" and ".a" pass, while "a/b", "a\b", "..", "." and
// the empty string do not. A zero character is refused because code reading the name as a C string
// would stop there and use a shorter name.
bool FXQFileSelector::isSingleComponent(const FXString& name) {
    if (name.empty() || name == FXString(u".") || name == FXString(u"..")) {
        return false;
    }
    for (int32_t i = 0; i < name.length(); ++i) {
        if (name[i] == u'/' || name[i] == u'\\' || name[i] == 0) {
            return false;
        }
    }
    return true;
}

FXQBrowserItem* FXQFileSelector::uniqueItem(const FXString& base, const FXString& suffix,
                                            const FXQBrowserItem* given) {
    // Returns a new item, owned by the caller, for a name not yet used in the current folder, or
    // null if none can be made. The given item is cloned because the steps below may change the
    // browser's current folder and need the item after that.
    std::unique_ptr<FXQBrowserItem> proposed(given != nullptr ? given->clone() : nullptr);
    if (const FXQFileBrowserItem* file = FileItem(proposed.get()); file != nullptr) {
        // A proposal that already carries a name and does not exist yet gets no replacement name.
        if (!file->isContainer() && !file->isValid() && !file->getEntryName().empty()) {
            return nullptr;
        }
    }
    // A folder passed in becomes the current folder and the proposal is then dropped, so the rest
    // of the method looks for a name inside that folder.
    if (proposed != nullptr && proposed->isFolder()) {
        FXQBrowserItem* folder = proposed.get();
        FXQuelmarApp* app = quelmar();
        auto setFolder = [this, folder] { browser->setCurrentFolder(folder, true); };
        // callLocked() takes a plain function and a void pointer, so a lambda without captures
        // unpacks the capturing one. setFolder is a local, so its address is valid only while this
        // method runs.
        if (app != nullptr) {
            (void)app->callLocked(
                [](void* argument) -> int32_t {
                    (*static_cast<decltype(setFolder)*>(argument))();
                    return 1;
                },
                &setFolder);
        } else {
            setFolder();
        }
        proposed.reset();
    }
    const FXQFileBrowserItem* folder = FileItem(browser->getCurrentFolder());
    // No names are made without a current file folder or in folders of type 138 to 141; both ends
    // of that range are included.
    if (folder == nullptr || (folder->getType() >= 138 && folder->getType() <= 141)) {
        return nullptr;
    }
    rio_dir* directory = folder->getDirectory();
    // Without a directory object there is nothing to test names against, so base and suffix are
    // used as they are, with no counter.
    if (directory == nullptr) {
        return new FXQFileBrowserItem(folder->getParentDir(), base + suffix, false);
    }
    std::unique_ptr<rio_dir> writable(reopen_dir(directory));
    const FXQFileBrowserItem* proposal = FileItem(proposed.get());
    std::unique_ptr<FXQBrowserItem> found;
    // Names are searched only if the folder could be reopened and there is no unfinished proposal.
    // If it could not be reopened, an existing proposal is used for its name, and without one the
    // result is null.
    if (writable != nullptr &&
        (proposal == nullptr || proposal->isValid() || proposal->getEntryName().empty())) {
        const FXQFileBrowserItem holder(writable.get());
        // Tries the plain name first, then adds a counter before the suffix: "untitled",
        // "untitled(1)", "untitled(2)", or with suffix ".txt" "untitled(1).txt". The first
        // candidate that does not exist wins. The name is only free at this moment; nothing is
        // created to reserve it.
        for (uint32_t n = 0;; ++n) {
            const FXString name = n == 0
                                      ? base + suffix
                                      : base + FXString(u"(") + Number(n) + FXString(u")") + suffix;
            std::unique_ptr<FXQBrowserItem> candidate(
                browser->createItemByName(&holder, name, false));
            const FXQFileBrowserItem* file = FileItem(candidate.get());
            // A candidate that is null or no file item ends the search with nothing found, which
            // keeps the loop from running on without a way to test names.
            if (file == nullptr) {
                break;
            }
            if (!file->isValid()) {
                found = std::move(candidate);
                break;
            }
        }
    } else if (proposal != nullptr) {
        found = std::move(proposed);
    }
    const FXQFileBrowserItem* chosen = FileItem(found.get());
    if (chosen == nullptr) {
        return nullptr;
    }
    // A name found by the search was built on holder, which is gone by now, so only its text is
    // used and the item is made again below the real current folder.
    return browser->createItemByName(folder, chosen->getEntryName(), false);
}

// Messages.

void FXQFileSelector::tell(uint32_t number, const FXString& first, const FXString& second) {
    // The catalogue text for the number is filled with up to two arguments and shown as an error
    // box on top of this window.
    FXString text;
    (void)formatMessage(text, Msg(number), FXQFormatArg(first), FXQFormatArg(second));
    (void)FXQMessageBox::showMessage(this, FXQMessageBox::KIND_ERROR, text, FXString());
}

// Commands.

int32_t FXQFileSelector::onCmdGenerateName(FXObject*, FXSelector, void*) {
    // When the current item is a link to a container, the browser moves into the target first, so
    // that the name is generated there. This must happen before newItem(nullptr), which works in
    // the current folder. The target is cloned so that it stays valid while the browser changes
    // its state.
    if (const FXQFileBrowserItem* current = browser->getCurrentFileItem();
        current != nullptr && current->isLink()) {
        const FXQFileBrowserItem* target = current->getLinkTarget();
        if (target != nullptr && target->isContainer()) {
            const std::unique_ptr<FXQBrowserItem> folder(target->clone());
            browser->setCurrentFolder(folder.get(), true);
        }
    }
    const std::unique_ptr<FXQBrowserItem> made(newItem(nullptr));
    // Without a usable name the selection stays as it is and no message appears. The new item is
    // freed when this method returns.
    if (made != nullptr) {
        (void)browser->selectItem(made.get(), 0, 0, true);
    }
    return 1;
}

int32_t FXQFileSelector::onCmdNewFolder(FXObject*, FXSelector, void*) {
    const FXQBrowserItem* current = browser->getCurrentFolder();
    const FXString folderText = current != nullptr ? browser->getDisplayName(current) : FXString();
    // Starts as the default name so that the failure message at the end has something to show even
    // if the dialog never opened.
    FXString name = Msg(kMsgNewFolderName);
    const FXQFileBrowserItem* folder = FileItem(current);
    rio_dir* directory = folder != nullptr ? folder->getDirectory() : nullptr;
    std::unique_ptr<rio_dir> writable(directory != nullptr ? reopen_dir(directory) : nullptr);
    // The folder is reopened before any question is asked, so a user who cannot create anything
    // here learns it before typing a name.
    if (folder != nullptr && writable == nullptr) {
        tell(kMsgCannotCreateHere, folderText);
        return 1;
    }
    if (folder != nullptr) {
        // Offers a name that is free in the current folder, with a counter if needed. The user may
        // replace it, so the typed text is checked again below.
        const std::unique_ptr<FXQBrowserItem> unique(uniqueItem(name, FXString(), nullptr));
        if (const FXQFileBrowserItem* proposal = FileItem(unique.get()); proposal != nullptr) {
            FXQOperationDialog dialog(this, Msg(kMsgNewFolderTitle), Msg(kMsgNewFolderText),
                                      icon(kFileSelectorArtNewFolderDialog), kDialogDecorations);
            auto* row = Shown(
                new FXHorizontalFrame(dialog.getContent(), 0x400u, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4));
            Shown(new FXLabel(row, Msg(kMsgFolderName)));
            auto* field =
                Shown(new FXTextField(row, 20, nullptr, 0, 0x1000u, 0, 0, 0, 0, 2, 2, 2, 2));
            field->setText(proposal->getEntryName());
            dialog.setButtons(FXQOperationDialog::BUTTON_OK | FXQOperationDialog::BUTTON_CANCEL,
                              FXQOperationDialog::BUTTON_OK);
            // A result of 0 means the dialog was cancelled: nothing is made and no error is shown.
            if (dialog.execute(kPlacementOwner) == 0) {
                return 1;
            }
            name = field->getText();
            // The typed text must name one entry of this folder: a separator, "." or ".."
            // would make (or claim to make) a folder somewhere else.
            if (isSingleComponent(name)) {
                writable->make_dir(name.text(), 0777);
                // Success is read from the error state of the reopened directory. Taking the error
                // comes before the new folder is opened, so a failed make_dir() goes straight to
                // the message.
                if (writable->take_error().GetCode() == 0) {
                    std::unique_ptr<rio_dir> made(directory->open_dir(name.text()));
                    // The folder's own directory object stays in use after this command, so an
                    // error left by open_dir() is removed from it.
                    directory->clear_error();
                    if (made != nullptr) {
                        browser->openDirectory(made.get(), true);
                        // After the new folder is opened, its item is selected through a copy, so
                        // that selectItem() does not work on an item the browser itself may
                        // replace during the call.
                        if (const FXQBrowserItem* item = browser->getCurrentItem();
                            item != nullptr) {
                            const std::unique_ptr<FXQBrowserItem> again(item->clone());
                            (void)browser->selectItem(again.get(), 0, 0, true);
                        }
                        browser->scheduleUpdate(kChangeRefresh);
                        return 1;
                    }
                }
            }
        }
    }
    // Reached for each failure after the folder was reopened, and also when there is no current
    // file folder: no free name, typed text that is not a single component, a failed make_dir() or
    // a failed open.
    tell(kMsgCreateFailed, name, folderText);
    return 1;
}

int32_t FXQFileSelector::onCmdDelete(FXObject*, FXSelector, void*) {
    const FXQBrowserItem* current = browser->getCurrentItem();
    const FXString itemText = current != nullptr ? browser->getDisplayName(current) : FXString();
    const FXQFileBrowserItem* item = FileItem(current);
    // A link is deleted as the link itself, whatever it points at: everything here asks the
    // item's own entry (its type, its name in its holding directory), never the target's.
    const bool isFile = item == nullptr || item->isLink() || item->getFileType() < 128;
    // The entry is removed from the directory that holds it, so that directory is the one that
    // must be open for writing, not the item's own.
    rio_dir* holder = item != nullptr ? item->getParentDir() : nullptr;
    std::unique_ptr<rio_dir> writable(holder != nullptr ? reopen_dir(holder) : nullptr);
    if (item != nullptr && writable == nullptr) {
        tell(isFile ? kMsgCannotDeleteFile : kMsgCannotDeleteFolder, itemText);
        return 1;
    }
    // Without a file item nothing is asked and control falls to the failure message, in its file
    // form because isFile is then true.
    if (item != nullptr) {
        FXQOperationDialog dialog(this, Msg(isFile ? kMsgDeleteFileTitle : kMsgDeleteFolderTitle),
                                  Msg(isFile ? kMsgDeleteFileText : kMsgDeleteFolderText),
                                  icon(kFileSelectorArtDeleteDialog), kDialogDecorations);
        FXString question;
        (void)formatMessage(question, Msg(isFile ? kMsgDeleteFileAsk : kMsgDeleteFolderAsk),
                            FXQFormatArg(itemText));
        Shown(new FXLabel(dialog.getContent(), question, nullptr, 0x8480u));
        dialog.setButtons(FXQOperationDialog::BUTTON_OK | FXQOperationDialog::BUTTON_CANCEL,
                          FXQOperationDialog::BUTTON_OK);
        if (dialog.execute(kPlacementOwner) == 0) {
            return 1;
        }
        // The item may have been replaced while the dialog ran: work on a copy.
        const std::unique_ptr<FXQBrowserItem> kept(current->clone());
        auto* copy = const_cast<FXQFileBrowserItem*>(FileItem(kept.get()));
        const FXString entry = copy->getEntryName();
        bool done = false;
        // A file or link is removed by name in the reopened holding directory. A folder, of type
        // 128 or above, is removed with its contents through its own directory object; if it has
        // none, done stays false and the failure message follows.
        if (isFile) {
            writable->remove_file(entry.text());
            done = writable->take_error().GetCode() == 0;
        } else if (rio_dir* own = copy->getDirectory(); own != nullptr) {
            done = remove_tree(*own) && own->take_error().GetCode() == 0;
        }
        // The copy is refreshed first so that the browser is handed the state after the deletion
        // rather than the one before it.
        if (done) {
            (void)copy->refresh();
            browser->touchCurrentItem(copy, true);
            browser->scheduleUpdate(kChangeRefresh);
            return 1;
        }
    }
    tell(isFile ? kMsgDeleteFileFailed : kMsgDeleteFolderFailed, itemText);
    return 1;
}

int32_t FXQFileSelector::onUpdNewFolder(FXObject* sender, FXSelector, void*) {
    // The button sends the request, so the answer goes back to the sender as an enable or disable
    // command. The test is on the current item, which must be a container of type 128 or higher.
    const FXQFileBrowserItem* item = browser->getCurrentFileItem();
    const bool on = item != nullptr && item->isContainer() && item->getType() >= 128;
    (void)sender->handle(this, FXSEL(SEL_COMMAND, on ? ID_ENABLE : ID_DISABLE), nullptr);
    return 1;
}

int32_t FXQFileSelector::onUpdDelete(FXObject* sender, FXSelector, void*) {
    const FXQFileBrowserItem* item = browser->getCurrentFileItem();
    const FXQFileBrowserItem* followed = Followed(item);
    // Deleting is offered for existing files, for items of type 128, and for links whose target
    // has type 128. Containers of a higher type, such as 140, stay disabled unless isFile() holds
    // for them.
    const bool on = item != nullptr && item->isValid() &&
                    (item->isFile() || item->getType() == 128 ||
                     (followed != nullptr && followed->getType() == 128));
    (void)sender->handle(this, FXSEL(SEL_COMMAND, on ? ID_ENABLE : ID_DISABLE), nullptr);
    return on ? 1 : 0;
}

int32_t FXQFileSelector::onUpdGenerateName(FXObject* sender, FXSelector, void*) {
    // Looks at the current folder rather than the current item, because that is where a generated
    // name is placed.
    const FXQFileBrowserItem* folder = FileItem(browser->getCurrentFolder());
    const bool on = folder != nullptr && folder->getType() >= 128;
    (void)sender->handle(this, FXSEL(SEL_COMMAND, on ? ID_ENABLE : ID_DISABLE), nullptr);
    return 1;
}

// A return of 0 means the choice was refused and the target hears nothing. Otherwise the result is
// whatever the target answers, or 1 without a target.
int32_t FXQFileSelector::onCmdAccept(FXObject*, FXSelector, void*) {
    // A name still being resolved is resolved now, so that OK takes what was typed. The
    // resynchronisation drops a current item that is not in the tree, which a name for a file
    // still to be made (generated or typed earlier) never is: such a name is kept.
    const FXQFileBrowserItem* named = browser->getCurrentFileItem();
    // Only an entry that does not exist is kept. A generated "untitled", for instance, is cloned
    // here, dropped by resynchronise() and selected again below.
    const std::unique_ptr<FXQBrowserItem> kept(
        named != nullptr && !named->isValid() ? named->clone() : nullptr);
    browser->resynchronise();
    if (nameField != nullptr) {
        nameField->sendUpdate(kResolveNow);
    }
    // Runs after the name field has been resolved, so a name that was just typed and became
    // current wins over the kept one.
    if (kept != nullptr && browser->getCurrentItem() == nullptr) {
        (void)browser->selectItem(kept.get(), 0, 0, true);
    }
    if ((browser->getOptions() & kBrowserMultiSelect) != 0) {
        if (browser->isSetEmpty(FXQBrowser::SET_SELECTED)) {
            return 0;
        }
    } else {
        // The current item is read again, since the steps above may have replaced it. It enters
        // the history only once it has been confirmed, so refused names are not recorded.
        const FXQBrowserItem* current = browser->getCurrentItem();
        if (current == nullptr || !confirmItem(current)) {
            return 0;
        }
        browser->addCurrentToHistory();
    }
    // Accept and cancel use the same message and differ only in the argument: the non-null pointer
    // made from 1 means accept, null means cancel. It is a marker and must not be dereferenced.
    if (FXObject* target = getTarget(); target != nullptr) {
        return target->handle(this, FXSEL(SEL_COMMAND, getSelector()),
                              reinterpret_cast<void*>(uintptr_t{1}));
    }
    return 1;
}

int32_t FXQFileSelector::onCmdCancel(FXObject*, FXSelector, void*) {
    if (FXObject* target = getTarget(); target != nullptr) {
        return target->handle(this, FXSEL(SEL_COMMAND, getSelector()), nullptr);
    }
    return 1;
}

int32_t FXQFileSelector::onBrowserChanged(FXObject* sender, FXSelector, void* argument) {
    sendUpdate(kAllBits);
    // If the saved target were this object, forwarding would come straight back to this handler
    // without end.
    if (savedTarget != nullptr && savedTarget != this) {
        return savedTarget->handle(sender, FXSEL(SEL_CHANGED, savedMessage), argument);
    }
    return 1;
}

// Queries.

FXString FXQFileSelector::getFilePath() const {
    const FXQBrowserItem* current = browser->getCurrentItem();
    // An empty string stands both for no current item and for one that is not a file item.
    if (current == nullptr) {
        return FXString();
    }
    const std::unique_ptr<FXQBrowserItem> copy(current->clone());
    const FXQFileBrowserItem* file = FileItem(copy.get());
    return file != nullptr ? file->getPath() : FXString();
}

void FXQFileSelector::selectPath(const FXString& path) {
    (void)browser->selectFilePath(path, true);
}

void FXQFileSelector::setFilters(const FXString& text) {
    (void)browser->setFilters(text);
}

void FXQFileSelector::getFileNameText(FXString& out) const {
    // Without a name field the caller's string is left unchanged, not cleared.
    if (nameField != nullptr) {
        out = nameField->getText();
    }
}

// The dialog.

FXQFileDialog::FXQFileDialog(FXWindow* owner, uint32_t selectorOptions, FXQFileBrowser* browser,
                             const FXString& title, uint32_t options)
    : FXDialogBox(owner, title.empty() ? Msg(kMsgSelectFile) : title, options, 0, 0, 0, 0, 10, 10,
                  10, 10, 4, 4) {
    // The selector is a child window, so the toolkit deletes it with the dialog and the destructor
    // has nothing to do. It reports to the dialog through ID_SELECTOR. A null browser is allowed:
    // the selector then creates its own.
    selector = new FXQFileSelector(this, browser, this, ID_SELECTOR, selectorOptions,
                                   FXQFileSelector::kButtonColumn | kFill);
    selector->setSettingsKey(FXString(u"FileSelector"));
    setSettingsKey(FXString(u"FileDialog"));
}

FXQFileDialog::~FXQFileDialog() = default;

// The height passed in has no influence; the answer is always the fixed minimum width.
int32_t FXQFileDialog::getWidthForHeight(int32_t) {
    return kMinimumWidth;
}

int32_t FXQFileDialog::getMinimumHeight() {
    return kMinimumHeight;
}

void FXQFileDialog::setFilters(const FXString& text) {
    selector->setFilters(text);
}

// The name is used when one is generated, so with FILESELECTOR_GENERATE_ON_CREATE it has to be set
// before create() to affect the first one.
void FXQFileDialog::setDefaultName(const FXString& name) {
    selector->setDefaultName(name);
}

void FXQFileDialog::selectPath(const FXString& path) {
    selector->selectPath(path);
}

// Reads the browser's current item and does not know how the dialog ended: after a cancel it may
// still give a path, so the caller must look at the dialog's result first.
FXString FXQFileDialog::getFilePath() const {
    return selector->getFilePath();
}

// Sends the dialog its own accept or cancel command, which the base class handles by ending the
// dialog. The result travels back to the selector's button handler.
int32_t FXQFileDialog::onCmdSelector(FXObject*, FXSelector, void* argument) {
    return handle(this, FXSEL(SEL_COMMAND, argument != nullptr ? ID_ACCEPT : ID_CANCEL), nullptr);
}
