/*
 * Implements the name box and the filter box of a file dialog, both tied to an FXQBrowser. Typing
 * arms a short timer or an idle chore, which starts a background lookup; its result is posted back
 * to the GUI thread and becomes the browser's current item or folder. A second background task
 * prepares completions, which are then gathered one entry per idle pass and shown in the
 * drop-down, with the browser's history as the other content of that list. The flag busy marks
 * typed text that is not yet resolved, and an update carrying the synchronise bit resolves it on
 * the spot. The shownItem copy lets the box and the browser follow each other without overwriting
 * what the user types.
 */
#include "widgetlib/filedialog/fxq_file_name_field.h"

#include <algorithm>

#include "common/catalog/message_catalog.h"
#include "common/file/io_error_handler.h"
#include "processor/commit/progress_state.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/widgets/fx_list.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/window/fx_popup.h"
#include "widgetlib/filebrowser/fxq_file_browser.h"
#include "widgetlib/filebrowser/fxq_file_browser_item.h"

namespace {

// Timer and chore forms of one message share a handler, which tells them apart by the selector's
// type. onResolve also reads the id: ID_RESOLVE_AUTO asks for completions after the lookup,
// ID_RESOLVE does not.
const FXMapEntry FXQFileNameFieldMap[] = {
    FXMAPFUNC(SEL_CHANGED, 0, FXQFileNameField::onTextChanged),
    FXMAPFUNC(SEL_CHANGED, ID_COMBO_TEXT, FXQFileNameField::onTextChanged),
    FXMAPFUNC(SEL_COMMAND, 0, FXQFileNameField::onCommand),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXQFileNameField::onFocusOut),
    FXMAPFUNC(SEL_TIMEOUT, FXQFileNameField::ID_START_AUTO, FXQFileNameField::onStartAuto),
    FXMAPFUNC(SEL_CHORE, FXQFileNameField::ID_START_AUTO, FXQFileNameField::onStartAuto),
    FXMAPFUNC(SEL_CHORE, FXQFileNameField::ID_AUTO_DATA, FXQFileNameField::onAutoData),
    FXMAPFUNC(SEL_TIMEOUT, FXQFileNameField::ID_RESOLVE, FXQFileNameField::onResolve),
    FXMAPFUNC(SEL_CHORE, FXQFileNameField::ID_RESOLVE, FXQFileNameField::onResolve),
    FXMAPFUNC(SEL_TIMEOUT, FXQFileNameField::ID_RESOLVE_AUTO, FXQFileNameField::onResolve),
    FXMAPFUNC(SEL_CHORE, FXQFileNameField::ID_RESOLVE_AUTO, FXQFileNameField::onResolve),
    FXMAPFUNC(SEL_TIMEOUT, FXQFileNameField::ID_LONG_WAIT, FXQFileNameField::onLongWait),
    FXMAPFUNC(SEL_COMMAND, ID_UNPOST, FXQFileNameField::onListClosed),
    FXMAPFUNC(SEL_CHORE, ID_UNPOST, FXQFileNameField::onListClosed),
    FXMAPFUNC(SEL_CHORE, FXQFileNameField::ID_FIND_RESULT, FXQFileNameField::onFindResult),
};

const FXMapEntry FXQFileNameFilterMap[] = {
    FXMAPFUNC(SEL_COMMAND, 0, FXQFileNameFilter::onCommand),
};

constexpr uint32_t kMsgProcessing = 230;
// The browser's refresh bits this field follows.
constexpr uint32_t kFollowCurrent = 0x20;
// While typed text is unresolved, this bit makes sendUpdate finish the lookup before it returns.
constexpr uint32_t kSynchronise = 0x800;
// Followed by the filter box, which rebuilds its list when the bit is set; the name field does not
// test it.
constexpr uint32_t kFiltersChanged = 0x10;

// Takes its argument by value, so the caller's text keeps its case.
FXString Upper(FXString text) {
    text.upper();
    return text;
}

// The first units of both texts compared (compare with a char16_t text and a count would
// compare the whole of `text` with the prefix, which holds only for equal texts).
bool StartsWith(const FXString& text, const FXString& prefix) {
    return text.length() >= prefix.length() && text.compare(prefix, prefix.length()) == 0;
}

// The count is clamped to the text's length and to zero, so a negative count gives an empty text.
FXString Left(const FXString& text, int32_t count) {
    return FXString(text.text(), std::max(0, std::min(count, text.length())));
}

// Whether a '.' follows the name's first code unit (".profile" has no extension).
bool HasExtension(const FXString& name) {
    // A trailing dot counts as well: "readme." has an extension here, so no default one is added
    // to it.
    return name.length() > 1 && name.find(u'.', 1) >= 0;
}

// Gives null for a null browser and for one that is not a file browser; callers test the result
// before using file-only calls.
FXQFileBrowser* FileBrowser(FXQBrowser* browser) {
    return dynamic_cast<FXQFileBrowser*>(browser);
}

// The folder's own directory decides what separates names. Without one, whether the item is null,
// of another class or has no directory, only '/' does.
bool IsSeparator(const FXQBrowserItem* folder, char16_t unit) {
    const auto* file = dynamic_cast<const FXQFileBrowserItem*>(folder);
    rio_dir* directory = file != nullptr ? file->getDirectory() : nullptr;
    return directory != nullptr ? directory->is_separator(unit) : unit == u'/';
}

char16_t SeparatorOf(const FXQBrowserItem* folder) {
    const auto* file = dynamic_cast<const FXQFileBrowserItem*>(folder);
    rio_dir* directory = file != nullptr ? file->getDirectory() : nullptr;
    return directory != nullptr ? directory->separator() : u'/';
}

// Whether the browser can list the item.
bool CanList(FXQBrowser* browser, const FXQBrowserItem* item) {
    (void)browser;
    return item != nullptr && item->isFolder();
}

// Carries the request and the answer of CopyText through its single untyped argument.
struct TextCopy {
    FXQThreadManager* manager;
    FXString text;
};

// Under the GUI lock: the field's text while the field is there.
int32_t CopyText(void* record) {
    auto* copy = static_cast<TextCopy*>(record);
    if (auto* field = dynamic_cast<FXComboBox*>(copy->manager->LockObject()); field != nullptr) {
        copy->text = field->getText();
    }
    // Unlocks even when LockObject gave no field; the text then stays empty, which autoTaskBody
    // takes as nothing to complete.
    copy->manager->UnlockObject();
    return 0;
}

}  // namespace

FXIMPLEMENT(FXQFileNameField, FXComboBox, FXQFileNameFieldMap, ARRAYNUMBER(FXQFileNameFieldMap))
FXIMPLEMENT(FXQFileNameFilter, FXComboBox, FXQFileNameFilterMap, ARRAYNUMBER(FXQFileNameFilterMap))

bool FXQFileNameField::CaseLess::operator()(const FXString& a, const FXString& b) const {
    // Names that differ only in case are equivalent under this order, so "Readme" and "README"
    // cannot both stand in a set that uses it. Comparing by code point keeps characters outside
    // the basic plane after those inside it, which a comparison of UTF-16 units would not.
    return Upper(a).unicodeString().compareCodePointOrder(Upper(b).unicodeString()) < 0;
}

// The private option bit is masked out before the base constructor sees the options and is put
// back afterwards. findTaskBody reads it later to decide whether completions start again after a
// lookup.
FXQFileNameField::FXQFileNameField(FXComposite* parent, FXQBrowser* browser, uint32_t options,
                                   int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                                   int32_t padright, int32_t padtop, int32_t padbottom)
    : FXComboBox(parent, 0, 0, nullptr, 0, options & ~FIELD_AUTO_RESTART, x, y, w, h, padleft,
                 padright, padtop, padbottom),
      browser(browser) {
    // Bit 31 is this field's; the combo box keeps the others.
    if ((options & FIELD_AUTO_RESTART) != 0) {
        setOptions(getOptions() | FIELD_AUTO_RESTART);
    }
    enableSelfUpdate();
}

FXQFileNameField::~FXQFileNameField() {
    // The tasks are stopped first, because a running one could still post to this object. Then the
    // queued chores, timers and the idle chore go, so that none is delivered to a destroyed field.
    cancelAuto();
    cancelFind();
    if (FXQuelmarApp* app = quelmar(); app != nullptr) {
        app->removePostedChores(this, 0);
    }
    if (debounceTimer) {
        (void)getApp()->removeTimeout(debounceTimer);
    }
    if (longTimer) {
        (void)getApp()->removeTimeout(longTimer);
    }
    if (changeChore) {
        (void)getApp()->removeChore(changeChore);
    }
}

FXQuelmarApp* FXQFileNameField::quelmar() const {
    return dynamic_cast<FXQuelmarApp*>(getApp());
}

void FXQFileNameField::create() {
    FXComboBox::create();
    if (browser != nullptr) {
        (void)browser->handle(this, FXSEL(SEL_CREATE, 0), nullptr);
    }
    // An empty prefix matches all non-empty history entries, so the list starts out with the
    // history, up to its limit.
    showHistory(FXString());
}

void FXQFileNameField::destroy() {
    FXComboBox::destroy();
    if (browser != nullptr) {
        (void)browser->handle(this, FXSEL(SEL_DESTROY, 0), nullptr);
    }
}

// History.

void FXQFileNameField::fillHistory(const FXString& text) {
    // Appends to the list box without clearing it, so callers clear it first. Passing the entries
    // through a set gives them the set's order and drops duplicates.
    NameSet names;
    const FXString upperText = Upper(text);
    if (FXQFileBrowser* files = FileBrowser(browser); files != nullptr) {
        for (const FXString& entry : files->getHistory()) {
            // The limit counts names kept, not entries looked at: skipped entries and duplicates
            // do not use it up.
            if (names.size() >= kHistoryLimit) {
                break;
            }
            if (entry.empty() || !StartsWith(Upper(entry), upperText)) {
                continue;
            }
            names.insert(entry);
        }
    }
    for (const FXString& name : names) {
        (void)listBox()->appendItem(name);
    }
    setNumVisible(std::min<int32_t>(getNumItems(), kVisibleRows));
}

void FXQFileNameField::showHistory(const FXString& text) {
    // listState 2 means the unfiltered history is in the list, and the list is then left as it is.
    // The completion code sets 1 or 0, which makes the next call here rebuild it.
    if (listState == 2) {
        return;
    }
    listState = 2;
    listBox()->setCurrentItem(-1);
    listBox()->clearItems();
    fillHistory(text);
}

void FXQFileNameField::closePane(uintptr_t data) {
    if (dropDown() != nullptr) {
        (void)dropDown()->handle(this, FXSEL(SEL_COMMAND, ID_UNPOST),
                                 reinterpret_cast<void*>(data));
    }
}

void FXQFileNameField::cancelAuto() {
    // Stopping comes before the removal: in the reverse order a task still running could post a
    // fresh result after the queue was cleared. Removing the chores also ends a completion walk in
    // progress, since onAutoData carries itself on through this same message.
    autoTask.stop();
    if (FXQuelmarApp* app = quelmar(); app != nullptr) {
        app->removePostedChores(this, ID_AUTO_DATA);
    }
}

void FXQFileNameField::cancelFind() {
    // Same order as in cancelAuto. A result for older text that is already queued is dropped here,
    // so it cannot replace the item for the newer text.
    findTask.stop();
    if (FXQuelmarApp* app = quelmar(); app != nullptr) {
        app->removePostedChores(this, ID_FIND_RESULT);
    }
}

// Typing.

int32_t FXQFileNameField::onTextChanged(FXObject* sender, FXSelector selector, void* argument) {
    // Another keystroke restarts the short wait, so the lookup runs once typing pauses.
    if (debounceTimer) {
        (void)getApp()->removeTimeout(debounceTimer);
        debounceTimer = FXTimer();
    }
    // The argument selects the mode: 0 resolves after the delay without completions, 1 resolves at
    // the next idle pass with completions, and other values resolve after the delay with
    // completions.
    const auto data = reinterpret_cast<uintptr_t>(argument);
    // An emptied field starts no lookup. It goes back to the folder of the current item: the
    // directory is reopened as an object of its own, and an item for it becomes both the new item
    // and the current one.
    if (getText().empty()) {
        auto* current = dynamic_cast<FXQFileBrowserItem*>(
            browser != nullptr ? browser->getCurrentItem() : nullptr);
        FXQFileBrowser* files = FileBrowser(browser);
        if (current != nullptr && files != nullptr && current->getDirectory() != nullptr) {
            std::unique_ptr<rio_dir> directory(current->getDirectory()->reopen());
            if (directory != nullptr) {
                files->openDirectory(directory.get(), false);
                std::unique_ptr<FXQFileBrowserItem> folder(new FXQFileBrowserItem(directory.get()));
                folder->data = current->data;
                files->setNewItem(folder.get());
                makeCurrent(folder.get());
            }
        }
    } else {
        busy = true;
        const uint32_t message = data == 0 ? ID_RESOLVE : ID_RESOLVE_AUTO;
        // Unlike the short timer, this one is not restarted by further typing, so the long wait
        // counts from the first unresolved change.
        if (!longTimer) {
            longTimer = getApp()->addTimeout(kLongWaitMilliseconds, this, ID_LONG_WAIT);
        }
        if (data != 1) {
            debounceTimer = getApp()->addTimeout(kDebounceMilliseconds, this, message);
        } else if (!changeChore) {
            changeChore = getApp()->addChore(this, message);
        }
    }
    // For messages from the inner text field the base class does the rest; otherwise the target is
    // notified here.
    if (FXSELID(selector) == ID_COMBO_TEXT) {
        return FXComboBox::onTextChanged(sender, selector, argument);
    }
    if (getTarget() != nullptr) {
        (void)getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()), argument);
    }
    return 1;
}

std::unique_ptr<FXQFileNameField::choreFindData> FXQFileNameField::buildFindData(bool fromTimer) {
    const FXString text = getText();
    FXQBrowserItem* current = browser != nullptr ? browser->getCurrentFolder() : nullptr;
    // Null means there is nothing to resolve, and both callers stop on it. The test also guards
    // the look at the last character below, which needs a non-empty text.
    if (text.empty() || current == nullptr) {
        return nullptr;
    }
    auto data = std::make_unique<choreFindData>();
    data->text = text;
    data->fromTimer = fromTimer;
    // A text ending in a separator, such as "sub/", names a folder, so it gets no default
    // extension.
    data->isFolderPath = IsSeparator(current, text[text.length() - 1]);
    if (!data->isFolderPath) {
        if (FXQFileBrowser* files = FileBrowser(browser); files != nullptr) {
            const FXQFileBrowser::Filter* filter = files->getCurrentFilter();
            if (filter != nullptr && !filter->defaultExtension.empty()) {
                data->defaultExtension = filter->defaultExtension;
                // Extensions are kept with their dot: "txt" becomes ".txt", and ".txt" stays, so
                // later code can simply append it.
                if (data->defaultExtension[0] != u'.') {
                    data->defaultExtension.prepend(u'.');
                }
            }
        }
    }
    // The lookup runs in another thread while the browser may change folders, so it works on a
    // clone and not on the browser's own item.
    data->folder.reset(current->clone());
    if (data->folder == nullptr) {
        return nullptr;
    }
    return data;
}

FXQBrowserItem* FXQFileNameField::lookupPartial(FXQBrowser* browser, const FXQBrowserItem* folder,
                                                const FXString& text, FXString* rest) {
    // Resolves as much of the text as names a folder and leaves the remainder in rest; the caller
    // owns the returned item. On this null return rest is not written, so callers pass an empty
    // one and must test the item before relying on rest.
    auto* files = FileBrowser(browser);
    if (files == nullptr || folder == nullptr) {
        return nullptr;
    }
    const char16_t* position = text.text();
    FXQBrowserItem* item = files->createItemForPathFolder(folder, &position);
    if (item == nullptr) {
        *rest = text;
        // No part of the text led to a folder, so the whole text is a name within the starting
        // folder.
        return folder->clone();
    }
    *rest = FXString(position);
    return item;
}

int32_t FXQFileNameField::onResolve(FXObject*, FXSelector selector, void*) {
    const bool timer = FXSELTYPE(selector) == SEL_TIMEOUT;
    if (timer) {
        // The timer or chore has fired, so its handle is cleared. A stale handle would be removed
        // again later, and a stale changeChore would keep onTextChanged from adding a new one.
        debounceTimer = FXTimer();
    } else {
        changeChore = FXChore();
    }
    std::unique_ptr<choreFindData> data = buildFindData(timer);
    if (data == nullptr) {
        closePane(0);
        return 0;
    }
    data->restartAuto = FXSELID(selector) == ID_RESOLVE_AUTO;
    // Work for the earlier text is dropped before the new lookup starts. When completions are
    // wanted, findTaskBody asks for them again.
    cancelAuto();
    cancelFind();
    // The task owns the data only if it started; otherwise the pointer here still frees it.
    if (findTask.start(this, &FXQFileNameField::findTaskBody, data.get())) {
        (void)data.release();
    }
    return 0;
}

void FXQFileNameField::findTaskBody(_taskManager& manager, void* record) {
    // Takes ownership at once, so that each early return frees the record.
    std::unique_ptr<choreFindData> data(static_cast<choreFindData*>(record));
    Processor::ObjectRef<FXQBrowser> browser = manager.getBrowser();
    if (!browser) {
        return;
    }
    bool success = false;
    {
        io_error_quiet_scope quiet;
        FXQFileBrowser* files = FileBrowser(browser.Get());
        if (data->isFolderPath) {
            if (files != nullptr) {
                data->item.reset(files->createItemForPath(data->folder.get(), data->text));
            }
        } else {
            FXString rest;
            data->item.reset(lookupPartial(browser.Get(), data->folder.get(), data->text, &rest));
            // Nothing is left over, so the whole text named a folder: "sub" is treated like "sub/"
            // when it resolves completely.
            if (rest.empty()) {
                data->isFolderPath = true;
            } else {
                data->name += rest;
            }
        }
        if (!manager.alive() || data->item == nullptr) {
            // A stopped task or a missing item skips the disk work below. Only a folder that was
            // already found still counts as a result.
            success = data->isFolderPath && data->item != nullptr;
        } else if (data->isFolderPath) {
            // The iterator is dropped without an entry being read, and success does not depend on
            // it: any work done in creating it happens in this thread instead of the GUI's.
            std::unique_ptr<FXQBrowser::iterator> load(
                browser->createIterator(data->item.get(), 0));
            success = true;
        } else {
            // With the default ".txt", "report" is looked up as "report.txt", while "report.doc"
            // is taken as typed.
            const bool addExtension = !HasExtension(data->name) && !data->defaultExtension.empty();
            FXString candidate = data->name;
            if (addExtension) {
                candidate += data->defaultExtension;
            }
            auto* file = dynamic_cast<FXQFileBrowserItem*>(data->item.get());
            if (file != nullptr && CanList(browser.Get(), file) &&
                file->getDirectory() != nullptr) {
                rio_dir* directory = file->getDirectory();
                std::unique_ptr<i_dir::iterator> entry(directory->find(candidate.text()));
                // A name that does not exist is an ordinary outcome, so the error the search may
                // have left on the directory is cleared.
                directory->clear_error();
                if (entry != nullptr && entry->ok()) {
                    data->entry = std::move(entry);
                }
                // A name that matches nothing yet is still a result: the new item for it.
                success = true;
            } else if (files != nullptr && data->item != nullptr &&
                       CanList(browser.Get(), data->item.get())) {
                FXQBrowserItem* found = nullptr;
                // For items that are not file items, the bare name is tried first and the name
                // with its extension second. If neither gives an item, data->item stays the
                // containing folder.
                if (addExtension) {
                    found = files->createItemByName(data->item.get(), data->name, true);
                }
                if (found == nullptr) {
                    found = files->createItemByName(data->item.get(), candidate, false);
                }
                if (found != nullptr) {
                    data->item.reset(found);
                }
                success = true;
            } else {
                success = true;
            }
        }
    }
    if (!success) {
        return;
    }
    // Copied out of the record now, because the record may change hands further down.
    const bool restart = data->restartAuto;
    // The options are read under the proxy's lock, while the field cannot go.
    FXWindow* window = manager.LockObject();
    const bool autoRestart =
        restart && window != nullptr && (window->getOptions() & FIELD_AUTO_RESTART) != 0;
    // Posted ahead of the find result, so that onStartAuto can copy the current folder before
    // applyFindResult changes it.
    if (autoRestart) {
        // No parameter to give back; a field gone needs no restart.
        (void)manager.postResult(ID_START_AUTO, nullptr);
    }
    if (manager.postResult(ID_FIND_RESULT, data.get())) {
        (void)data.release();
    }
    manager.UnlockObject();
}

void FXQFileNameField::makeCurrent(const FXQBrowserItem* item) {
    if (item == nullptr || browser == nullptr) {
        return;
    }
    // The browser already has this item, so it is not set again. Only a difference in the
    // WORK_DIRECTORY flag is passed on: the exclusive-or keeps the differing bits, and the mask
    // picks that one.
    if (shownItem != nullptr && shownItem->isEqual(item)) {
        const auto* a = dynamic_cast<const FXQFileBrowserItem*>(shownItem.get());
        const auto* b = dynamic_cast<const FXQFileBrowserItem*>(item);
        if (a != nullptr && b != nullptr &&
            ((a->getFlags() ^ b->getFlags()) & FXQFileBrowserItem::WORK_DIRECTORY) != 0) {
            shownItem.reset(item->clone());
            browser->touchCurrentItem(item, true);
        }
        return;
    }
    // Remembered before the browser is told. When sendUpdate then compares the browser's current
    // item with shownItem they are equal, and the typed text and cursor stay untouched.
    shownItem.reset(item->clone());
    (void)browser->setCurrentItem(item, true);
}

void FXQFileNameField::applyFindResult(choreFindData& data) {
    // Cleared first, so the text counts as resolved whichever branch follows. The branches are, in
    // order: an existing directory entry, a folder, an item of another kind, and a new name in a
    // real directory.
    busy = false;
    FXQFileBrowser* files = FileBrowser(browser);
    auto* file = dynamic_cast<FXQFileBrowserItem*>(data.item.get());
    const auto newName = [&data](const FXString& name) {
        FXString full = name;
        // With ".txt" as the default, "report" gives "report.txt"; an empty name stays empty
        // instead of turning into a bare extension.
        if (!name.empty() && !HasExtension(name)) {
            full += data.defaultExtension;
        }
        return full;
    };
    if (data.entry != nullptr && file != nullptr) {
        std::unique_ptr<FXQFileBrowserItem> child(file->createChild(data.entry.get()));
        if (child != nullptr) {
            // The new item is set only for lookups that came from a timer, and before the item
            // becomes current.
            if (data.fromTimer && files != nullptr) {
                files->setNewItem(child.get());
            }
            makeCurrent(child.get());
        }
    } else if (data.item != nullptr && data.isFolderPath) {
        if (file != nullptr) {
            // The flag is set before makeCurrent compares it, so a folder already shown without it
            // is still passed on to the browser.
            file->setFlags(file->getFlags() | FXQFileBrowserItem::WORK_DIRECTORY);
        }
        browser->setCurrentFolder(data.item.get(), false);
        if (data.fromTimer && files != nullptr) {
            files->setNewItem(data.item.get());
        }
        makeCurrent(data.item.get());
    } else if (data.item != nullptr && file == nullptr) {
        if (files != nullptr && !data.name.empty() && !HasExtension(data.name)) {
            if (FXQBrowserItem* named =
                    files->createItemByName(data.item.get(), newName(data.name), false)) {
                data.item.reset(named);
            }
        }
        makeCurrent(data.item.get());
    } else if (file != nullptr && file->getDirectory() != nullptr) {
        std::unique_ptr<FXQFileBrowserItem> named(
            new FXQFileBrowserItem(file->getDirectory(), newName(data.name), true));
        if (data.folder != nullptr) {
            // The new item takes over the data value of the folder the lookup started from.
            named->data = data.folder->data;
        }
        if (data.fromTimer && files != nullptr) {
            files->setNewItem(named.get());
        }
        makeCurrent(named.get());
    }
}

int32_t FXQFileNameField::onFindResult(FXObject*, FXSelector, void* argument) {
    // The pointer was posted as a choreParam, so it is cast back to that type first and only then
    // to the derived one; going straight from void* could give a wrong address. The handler does
    // not delete it.
    auto* data = static_cast<choreFindData*>(static_cast<FXQuelmarApp::choreParam*>(argument));
    if (data != nullptr) {
        applyFindResult(*data);
    }
    return 1;
}

int32_t FXQFileNameField::onLongWait(FXObject*, FXSelector selector, void*) {
    const bool timer = FXSELTYPE(selector) == SEL_TIMEOUT;
    if (timer) {
        longTimer = FXTimer();
    }
    // A result has been applied in the meantime, so there is nothing left to wait for.
    if (!busy) {
        return 0;
    }
    // The direct call from sendUpdate settles the text now, so busy ends here even when there is
    // nothing to resolve. Left set, it would make later synchronising updates resolve again.
    if (!timer) {
        busy = false;
    }
    std::unique_ptr<choreFindData> data = buildFindData(true);
    if (data == nullptr || browser == nullptr) {
        return 0;
    }
    if (timer) {
        // The fallback of a lookup that takes too long: the whole text as a name under the
        // computer folder, when the root has one.
        auto* root = dynamic_cast<FXQFileBrowserItem*>(browser->getRoot());
        rio_dir* rootDirectory = root != nullptr ? root->getDirectory() : nullptr;
        if (rootDirectory == nullptr) {
            return 0;
        }
        std::unique_ptr<i_dir> computer(rootDirectory->open_special_dir(kComputerFolder));
        // A root without such a folder is not an error worth keeping; the null test below handles
        // it.
        rootDirectory->clear_error();
        auto* computerDirectory = dynamic_cast<rio_dir*>(computer.get());
        if (computerDirectory == nullptr) {
            return 0;
        }
        data->item.reset(new FXQFileBrowserItem(computerDirectory));
        data->name = data->text;
    } else {
        // OK right after typing: the text is resolved here and now, whether or not the root
        // has a computer folder, so that OK takes the typed name.
        (void)getApp()->beginWaitCursor();
        io_error_quiet_scope quiet;
        if (data->isFolderPath) {
            if (FXQFileBrowser* files = FileBrowser(browser); files != nullptr) {
                data->item.reset(files->createItemForPath(data->folder.get(), data->text));
            }
        } else {
            FXString rest;
            data->item.reset(lookupPartial(browser, data->folder.get(), data->text, &rest));
            if (rest.empty()) {
                data->isFolderPath = true;
            } else if (data->item != nullptr) {
                data->name = rest;
                // The name is tried as typed, then with the default extension: "report", then
                // "report.txt". If neither exists, the name stays in data and applyFindResult
                // makes a new item for it.
                FXQBrowserItem* child = browser->findItem(data->item.get(), rest);
                if (child == nullptr && !HasExtension(rest) && !data->defaultExtension.empty()) {
                    child = browser->findItem(data->item.get(), rest + data->defaultExtension);
                }
                if (child != nullptr) {
                    // The item now owns the child, so the child pointer stays usable below. For a
                    // folder, the cleared name and isFolderPath make applyFindResult open it.
                    data->item.reset(child);
                    data->isFolderPath = child->isFolder();
                    data->name = FXString();
                    if (!data->isFolderPath) {
                        // An existing file: it becomes the current item as it is.
                        busy = false;
                        makeCurrent(child);
                        (void)getApp()->endWaitCursor();
                        return 0;
                    }
                }
            }
        }
        (void)getApp()->endWaitCursor();
    }
    applyFindResult(*data);
    return 0;
}

// Completions.

int32_t FXQFileNameField::onStartAuto(FXObject*, FXSelector, void*) {
    cancelAuto();
    // The folder the text is relative to is the one current when the task starts: the lookup
    // result that asked for the completions may make another folder current right after
    // (a typed "sub/" opens sub), and the completions still belong to the typed text.
    FXQBrowserItem* current = browser != nullptr ? browser->getCurrentFolder() : nullptr;
    std::unique_ptr<FXQBrowserItem> folder(current != nullptr ? current->clone() : nullptr);
    if (autoTask.start(this, &FXQFileNameField::autoTaskBody, folder.get())) {
        (void)folder.release();
    }
    // The list no longer counts as the plain history, so a later showHistory rebuilds it.
    listState = 1;
    return 1;
}

void FXQFileNameField::autoTaskBody(_taskManager& manager, void* record) {
    // The text and the current folder are the GUI thread's: the folder was copied when the
    // task started, the text is copied under the GUI lock. The lock order is the GUI lock,
    // then the proxy's (the GUI thread holds the GUI lock when it stops a task), so the proxy
    // is only taken inside the locked call.
    std::unique_ptr<FXQBrowserItem> startFolder(static_cast<FXQBrowserItem*>(record));
    FXQuelmarApp* app = nullptr;
    {
        // The window is needed only to reach the application object, so the lock is held just for
        // that.
        FXWindow* window = manager.LockObject();
        if (window != nullptr) {
            app = static_cast<FXQuelmarApp*>(window->getApp());
        }
        manager.UnlockObject();
    }
    Processor::ObjectRef<FXQBrowser> browser = manager.getBrowser();
    if (app == nullptr || !browser) {
        return;
    }
    // The record lives on this stack, and its text is read right after the call.
    TextCopy copy{&manager, FXString()};
    (void)app->callLocked(&CopyText, &copy);
    const FXString text = copy.text;
    std::unique_ptr<choreAutoData> data;
    if (!text.empty()) {
        // Without a listing to complete from (a folder that does not exist), the completion
        // step still runs and offers the history entries that begin with the text.
        data = std::make_unique<choreAutoData>();
        data->upperText = Upper(text);
        // The task may have been stopped while it waited for the text, so it asks again before
        // touching the disk.
        if (startFolder != nullptr && CanList(browser.Get(), startFolder.get()) &&
            manager.alive()) {
            io_error_quiet_scope quiet;
            FXString rest;
            std::unique_ptr<FXQBrowserItem> folder(
                lookupPartial(browser.Get(), startFolder.get(), text, &rest));
            if (folder != nullptr && CanList(browser.Get(), folder.get())) {
                std::unique_ptr<FXQBrowser::iterator> entries(
                    browser->createIterator(folder.get(), 0));
                if (entries != nullptr) {
                    entries->reset();
                    // An empty folder still ends in the completion step, which offers the
                    // matching history instead.
                    (void)entries->start();
                    // For "sub/re" with "re" left over, the prefix is the first 6 - 2 = 4
                    // characters, "sub/", and the partial name is "RE". An entry "readme.txt" then
                    // becomes the candidate "sub/readme.txt", which replaces the whole text.
                    data->prefix = Left(text, text.length() - rest.length());
                    data->upperPartial = Upper(rest);
                    // The folder travels with the iterator made from it, and onAutoData also needs
                    // it for the separator. Moving the pointer does not move the item itself.
                    data->folder = std::move(folder);
                    data->iterator = std::move(entries);
                }
            }
        }
    }
    if (data != nullptr) {
        if (manager.postResult(ID_AUTO_DATA, data.get())) {
            (void)data.release();
        }
    } else {
        // No parameter to give back; a field gone has no list to close.
        (void)manager.postResult(ID_UNPOST, nullptr);
    }
}

int32_t FXQFileNameField::onAutoData(FXObject*, FXSelector, void* argument) {
    auto* data = static_cast<choreAutoData*>(static_cast<FXQuelmarApp::choreParam*>(argument));
    if (data == nullptr) {
        return 1;
    }
    // Only the first call can find no listing or an empty one (later ones are posted while
    // entries are left): it goes straight to the end, where the history is offered.
    FXQBrowser::iterator* entries = data->iterator.get();
    FXQBrowserItem* entry = entries != nullptr && entries->isValid() ? entries->current() : nullptr;
    FXQFileBrowser* files = FileBrowser(browser);
    if (entry != nullptr) {
        const FXString name = entry->getName();
        // An empty partial name, as after "sub/", matches all entries. The browser's own rule then
        // decides whether an entry is shown; it is given the iterator, so this must run before the
        // step to the next entry.
        if ((data->upperPartial.empty() || StartsWith(Upper(name), data->upperPartial)) &&
            (files == nullptr || files->isItemShown(*entries))) {
            FXString candidate = data->prefix + name;
            if (entry->isFolder()) {
                // A folder candidate ends in the separator, so choosing it leads on to the
                // folder's content.
                candidate += SeparatorOf(data->folder.get());
            }
            data->candidates.insert(candidate);
            if (data->candidates.size() > kCandidateLimit) {
                closePane(1);
                return 1;
            }
        }
    }
    if (entries != nullptr && entries->isValid()) {
        entries->next();
    }
    // Reaching the limit ends the walk too, and the test further down then closes the pane instead
    // of offering a cut-off list.
    if (entries != nullptr && entries->isValid() && data->candidates.size() < kCandidateLimit) {
        // The next entry at the next idle pass: the work goes on in a chore of its own, so that
        // input is handled in between.
        if (FXQuelmarApp* app = quelmar(); app != nullptr) {
            // The state moves into a new parameter for the next pass. The old one is empty
            // afterwards and must not be used again, hence the return right after posting.
            auto* rest = new choreAutoData(std::move(*data));
            app->postChore(this, ID_AUTO_DATA, rest, nullptr, false);
        }
        return 1;
    }
    listBox()->setCurrentItem(-1);
    listBox()->clearItems();
    const bool none = data->candidates.empty();
    // A lone candidate equal to the text apart from case has nothing to add. Typing "sub" when
    // only "sub/" matches still opens the list, because the separator differs.
    const bool single =
        data->candidates.size() == 1 && Upper(*data->candidates.begin()) == data->upperText;
    if (none || data->candidates.size() >= kCandidateLimit || single) {
        if (none) {
            // State 0 marks a history list filtered by the text, so showHistory will later replace
            // it with the full one.
            listState = 0;
            fillHistory(getText());
        }
        // The value 1 is the one onListClosed tests for: the cursor stays where the user is
        // typing.
        closePane(1);
        return 1;
    }
    listState = 1;
    for (const FXString& candidate : data->candidates) {
        (void)listBox()->appendItem(candidate);
    }
    setNumVisible(std::min<int32_t>(getNumItems(), kVisibleRows));
    if (dropDown() != nullptr) {
        (void)dropDown()->handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
    }
    return 1;
}

int32_t FXQFileNameField::onListClosed(FXObject*, FXSelector selector, void* argument) {
    // The posted form is only acknowledged; the list, the tasks and the cursor are not touched.
    if (FXSELTYPE(selector) == SEL_CHORE) {
        return 1;
    }
    cancelAuto();
    showHistory(FXString());
    // Any argument other than 1 counts as a close by the user, and the cursor goes behind the
    // text.
    if (reinterpret_cast<uintptr_t>(argument) != 1) {
        textField()->setCursorPos(getText().length());
    }
    return 0;
}

int32_t FXQFileNameField::onCommand(FXObject*, FXSelector, void*) {
    cancelAuto();
    showHistory(FXString());
    // The null argument in the message below makes onTextChanged resolve the text after the short
    // delay and without completions, so the pane does not open again over a choice just made.
    textField()->setCursorPos(getText().length());
    (void)handle(this, FXSEL(SEL_CHANGED, 0), nullptr);
    return 0;
}

int32_t FXQFileNameField::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    // Only completions end with the focus. A lookup under way goes on, so the typed name still
    // reaches the browser.
    cancelAuto();
    // The window's own focus handling, called directly: handle() would find this class's
    // entry again and never end.
    return FXWindow::onFocusOut(sender, selector, argument);
}

void FXQFileNameField::sendUpdate(uint32_t mask) {
    if ((mask & kFollowCurrent) != 0 && browser != nullptr) {
        FXQBrowserItem* current = browser->getCurrentItem();
        if (current != nullptr) {
            // The text follows the browser only when its item differs from the one last shown.
            // Otherwise an update in the middle of typing would replace the typed text with the
            // item's name.
            if (shownItem == nullptr || !shownItem->isEqual(current)) {
                const FXString text = current->getName();
                // An identical text is not set again, which leaves the cursor alone.
                if (text != getText()) {
                    setText(text);
                    textField()->setCursorPos(text.length());
                }
                shownItem.reset(current->clone());
            }
        } else if (isEnabled() && !busy && shownItem == nullptr) {
            // A typed name the browser did not take as its current item (a new name) stays:
            // only a field that shows no item of its own is emptied.
            setText(FXString());
        }
    }
    // The progress text pumps the loop, whose update pass asks this field again: the resolve
    // already under way is not started a second time inside itself.
    if ((mask & kSynchronise) != 0 && busy && !resolvingNow) {
        // Holds until the direct onLongWait call below is done. That call passes SEL_COMMAND, not
        // SEL_TIMEOUT, and so takes the branch that resolves in this thread.
        resolvingNow = true;
        FXQuelmarApp* app = quelmar();
        if (app != nullptr) {
            (void)app->beginWait(1, nullptr);
            Processor::ProgressInfo info;
            info.mask = 0x1;
            info.statusText = Processor::String(catalog_message(kMsgProcessing));
            (void)app->updateProgress(info);
        }
        (void)onLongWait(this, FXSEL(SEL_COMMAND, ID_LONG_WAIT), nullptr);
        if (app != nullptr) {
            (void)app->endWaitAndClose(0);
        }
        resolvingNow = false;
    }
    FXComboBox::sendUpdate(mask);
}

// The filter box.

FXQFileNameFilter::FXQFileNameFilter(FXComposite* parent, FXQBrowser* browser, uint32_t options,
                                     int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                                     int32_t padright, int32_t padtop, int32_t padbottom)
    : FXComboBox(parent, 0, 0, nullptr, 0, options, x, y, w, h, padleft, padright, padtop,
                 padbottom),
      browser(browser) {
    enableSelfUpdate();
}

FXQFileNameFilter::~FXQFileNameFilter() = default;

void FXQFileNameFilter::create() {
    FXComboBox::create();
    if (browser != nullptr) {
        (void)browser->handle(this, FXSEL(SEL_CREATE, 0), nullptr);
    }
}

void FXQFileNameFilter::destroy() {
    FXComboBox::destroy();
    if (browser != nullptr) {
        (void)browser->handle(this, FXSEL(SEL_DESTROY, 0), nullptr);
    }
}

int32_t FXQFileNameFilter::onCommand(FXObject* sender, FXSelector selector, void* argument) {
    // The list is filled in the order of the browser's filters, so the row number serves as the
    // filter index. The browser switches before the base class handles the command.
    if (FXQFileBrowser* files = FileBrowser(browser); files != nullptr) {
        (void)files->setCurrentFilter(getCurrentItem());
    }
    return FXComboBox::onCommand(sender, selector, argument);
}

void FXQFileNameFilter::sendUpdate(uint32_t mask) {
    if ((mask & kFiltersChanged) != 0) {
        if (FXQFileBrowser* files = FileBrowser(browser); files != nullptr) {
            clearItems();
            for (const FXQFileBrowser::Filter& filter : files->getFilters()) {
                (void)appendItem(filter.text);
            }
            // An empty list is left out because std::clamp needs its lower bound not to exceed the
            // upper, and 0 to -1 would break that. If the list shrinks to 3 filters while the
            // index is 4, row 2 is selected.
            if (getNumItems() > 0) {
                setCurrentItem(std::clamp(files->getCurrentFilterIndex(), 0, getNumItems() - 1));
            }
            setNumVisible(getNumItems());
        }
    }
    FXComboBox::sendUpdate(mask);
}
