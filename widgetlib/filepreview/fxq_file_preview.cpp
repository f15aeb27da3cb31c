/*
 * Shows the selected file or folder in a preview pane and, for folders, works out free and total
 * space in the background. The panel picks a factory from the file browser's icon rules, and
 * static initialisation registers the makers for the default and the folder preview. The default
 * preview fills title, type and icon from the browser; the folder preview builds on it and starts
 * a task with its own directory object. The result comes back to the window as an ID_CALC_DATA
 * chore. Each new item first stops the task and clears queued results, so figures always belong to
 * the item on show.
 */
#include "widgetlib/filepreview/fxq_file_preview.h"

#include "common/catalog/message_catalog.h"
#include "common/file/io_error_handler.h"
#include "processor/nls/size_format.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_label.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/filebrowser/fxq_file_browser.h"
#include "widgetlib/filebrowser/fxq_file_preview_factory.h"

namespace {

constexpr uint32_t kFreeSpaceMessage = 868;
constexpr uint32_t kNoPropertiesMessage = 1516;

// Label options: the title row (icon before text, filling the width), the type line and the
// information line.
constexpr uint32_t kTitleOptions = 0x108400;
constexpr uint32_t kTypeOptions = 0x8400;
constexpr uint32_t kInfoOptions = 0x28400;

// The reference carries the font pointer in its numeric value, so this is valid only for
// references that hold a font, such as the one from getBoldFont.
FXFont* FontOf(const FXResourceRef& ref) {
    return reinterpret_cast<FXFont*>(ref.value());
}

// A number without a catalogue text gives an empty string, never a null pointer passed to
// FXString.
FXString Message(uint32_t number) {
    const char16_t* text = catalog_message(number);
    return text != nullptr ? FXString(text) : FXString();
}

// The conversion to double is exact up to 2^53 bytes; beyond that the count may be rounded before
// it is formatted.
FXString SizeText(uint64_t bytes) {
    // The unit chosen for the value, the format's own precision.
    return fxqToFXString(Processor::FormatSize(static_cast<double>(bytes), 5, -1));
}

FXQPreview* MakeDefaultPreview(FXWindow* parent, FXQBrowser* browser) {
    return new FXQFileDefaultPreview(parent, browser);
}

FXQPreview* MakeDirPreview(FXWindow* parent, FXQBrowser* browser) {
    return new FXQFileDirPreview(parent, browser);
}

// The file browser's icon rules make these previews wherever they are linked.
const bool kMakersInstalled = [] {
    (void)fxqfiledefaultpreviewmaker().Set(&MakeDefaultPreview);
    (void)fxqfiledirpreviewmaker().Set(&MakeDirPreview);
    // The value only serves the initialisation: computing this constant is what runs the two Set
    // calls.
    return true;
}();

const FXMapEntry FXQFileDirPreviewMap[] = {
    FXMAPFUNC(SEL_CHORE, FXQFileDirPreview::ID_CALC_DATA, FXQFileDirPreview::onCalcData),
};

// Reopens the folder so that the background task gets a directory object separate from the browser
// item's. The caller owns the result, and a null folder gives null.
rio_dir* OwnCopy(rio_dir* folder) {
    return folder != nullptr ? static_cast<rio_dir*>(folder->reopen()) : nullptr;
}

}  // namespace

// ---- The panel ----

FXIMPLEMENT(FXQFilePreviewPanel, FXQPreviewPanel, nullptr, 0)

FXQFilePreviewPanel::FXQFilePreviewPanel(FXComposite* parent, FXQBrowser* browser, uint32_t options,
                                         int32_t x, int32_t y, int32_t w, int32_t h)
    : FXQPreviewPanel(parent, browser, options, x, y, w, h) {
    setFlags(FLAG_SELF_UPDATE | FLAG_SHOWN);
    clearFlags(FLAG_WINDOWLESS_CHILDREN | FLAG_WINDOWLESS);
    setBackColor(getApp()->getBaseColor());
}

// Falls back to the base panel's choice when the item is not a file item, the browser is not a
// file browser, no rule matches, or the matching rule names no preview.
FXQPreviewFactory FXQFilePreviewPanel::getFactoryFor(const FXQBrowserItem* item) {
    const FXQFileBrowserItem* file = fxqFileItem(item);
    auto* files = dynamic_cast<FXQFileBrowser*>(getBrowser());
    if (file == nullptr || files == nullptr) {
        return FXQPreviewPanel::getFactoryFor(item);
    }
    const FXQFileBrowserItem* target = file->getLinkTarget();
    // A link is judged by its target, so a link to a folder gets the folder's rule; without a
    // target the link itself is matched.
    const FXQFileBrowser::IconRule* rule = files->findIconRule(target != nullptr ? target : file);
    if (rule == nullptr || rule->preview == nullptr) {
        return FXQPreviewPanel::getFactoryFor(item);
    }
    return rule->preview;
}

// ---- The previews ----

FXIMPLEMENT_ABSTRACT(FXQFilePreview, FXQSimplePreview, nullptr, 0)

FXQFilePreview::FXQFilePreview(FXWindow* parent, FXQBrowser* browser, uint32_t options)
    : FXQSimplePreview(parent, browser, options) {
    setFlags(FLAG_SELF_UPDATE);
    // A preview starts hidden, unlike the panel above.
    clearFlags(FLAG_SHOWN);
    FXApp* app = getApp();
    // The qualified call goes straight to the window's own setter and skips any override in the
    // classes between.
    FXWindow::setBackColor(app->getBaseColor());
    setBaseColor(app->getColor(FX_COLOR_BASE));
    setHiliteColor(app->getColor(FX_COLOR_HILITE));
    setShadowColor(app->getColor(FX_COLOR_SHADOW));
    setBorderColor(app->getColor(FX_COLOR_BORDER));
}

FXIMPLEMENT(FXQFileDefaultPreview, FXQFilePreview, nullptr, 0)

FXQFileDefaultPreview::FXQFileDefaultPreview(FXWindow* parent, FXQBrowser* browser)
    : FXQFilePreview(parent, browser, kOptions) {
    titleLabel = new FXLabel(this, FXString(), nullptr, kTitleOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    titleLabel->setFont(FontOf(getApp()->getBoldFont()));
    titleLabel->setBackColor(getBackColor());
    typeLabel = new FXLabel(this, FXString(), nullptr, kTypeOptions, 0, 0, 0, 0, 2, 2, 2, 10);
    // This text stays for plain files, as setItem below leaves infoLabel alone; the folder preview
    // replaces it.
    infoLabel = new FXLabel(this, Message(kNoPropertiesMessage), nullptr, kInfoOptions, 0, 0, 0, 0,
                            2, 2, 2, 2);
}

void FXQFileDefaultPreview::setItem(const FXQBrowserItem* item) {
    const FXQFileBrowserItem* file = fxqFileItem(item);
    auto* files = dynamic_cast<FXQFileBrowser*>(browser);
    // Details must be loaded before icon, name and type are read. If that fails the labels keep
    // what they had, and the item is still passed on to the base class.
    if (file != nullptr && files != nullptr && files->loadDetails(file)) {
        if (FXIcon* icon = files->getClosedIcon(file); icon != nullptr) {
            // The icon's display resources have to exist before a label that may already be on
            // screen draws it.
            icon->create();
            titleLabel->setIcon(icon);
        }
        titleLabel->setText(files->getDisplayName(file));
        if (typeLabel != nullptr) {
            typeLabel->setText(files->getTypeName(file));
        }
    }
    FXQSimplePreview::setItem(item);
}

FXIMPLEMENT(FXQFileDirPreview, FXQFileDefaultPreview, FXQFileDirPreviewMap,
            ARRAYNUMBER(FXQFileDirPreviewMap))

FXQFileDirPreview::FXQFileDirPreview(FXWindow* parent, FXQBrowser* browser)
    : FXQFileDefaultPreview(parent, browser) {}

FXQFileDirPreview::~FXQFileDirPreview() {
    // The worker may still be measuring; once stopped it can post nothing to this window.
    stop();
    // A result posted before the stop may still be queued for this window and would reach a
    // deleted object. The order matters: removing first would let a running task post another.
    if (FXApp* app = getApp(); app != nullptr) {
        static_cast<FXQuelmarApp*>(app)->removePostedChores(this, ID_CALC_DATA);
    }
}

// Returns a reference to the function pointer, so assigning through it replaces how the task's
// directory object is obtained. The default is OwnCopy.
FXQFileDirPreview::DirectorySeam& FXQFileDirPreview::directorySeam() {
    static DirectorySeam seam = &OwnCopy;
    return seam;
}

void FXQFileDirPreview::setItem(const FXQBrowserItem* item) {
    // The figures of an earlier item must never arrive once another is shown.
    stop();
    static_cast<FXQuelmarApp*>(getApp())->removePostedChores(this, ID_CALC_DATA);
    const FXQFileBrowserItem* file = fxqFileItem(item);
    std::unique_ptr<FXQFileBrowserItem> target;
    // Applies only to a link that is not itself usable as a container; a valid container item is
    // used as it is.
    if (file != nullptr && (!file->isValid() || !file->isContainer()) && file->isLink()) {
        // A link to a folder shows the folder it leads to.
        if (const FXQFileBrowserItem* leadsTo = file->getLinkTarget();
            leadsTo != nullptr && leadsTo->isContainer()) {
            // The copy lives until the end of this method, long enough for file and the folder
            // taken from it to be used below.
            target.reset(new FXQFileBrowserItem(*leadsTo));
            file = target.get();
        }
    }
    FXQFileDefaultPreview::setItem(target != nullptr ? target.get() : item);
    rio_dir* folder = file != nullptr && file->isContainer() ? file->getDirectory() : nullptr;
    if (infoLabel != nullptr) {
        // Blanks the figures of the previous folder, and the default text, until a new result
        // arrives.
        infoLabel->setText(FXString(u" "));
    }
    if (folder == nullptr) {
        return;
    }
    auto data = std::make_unique<choreCalcData>();
    // The task works on its own directory object, since the item may go away while it is still
    // measuring. Null here means nothing to measure, and the line stays blank.
    data->directory.reset(directorySeam()(folder));
    if (data->directory == nullptr) {
        return;
    }
    // Ownership passes to calculate only when the task really starts; on failure the unique_ptr
    // still holds the data and frees it.
    if (start(this, &FXQFileDirPreview::calculate, data.get())) {
        (void)data.release();  // the task's now
    }
}

// The background half of the folder preview. It takes ownership of the argument at once and
// touches no widget: the figures travel in the data object to onCalcData.
void FXQFileDirPreview::calculate(_taskManager& manager, void* argument) {
    std::unique_ptr<choreCalcData> data(static_cast<choreCalcData*>(argument));
    {
        // Within this block I/O errors are not reported by the handler; the error is read straight
        // after the query and carried along in the data instead.
        const io_error_quiet_scope quiet;
        data->directory->space(data->totalSize, data->freeSpace, data->availableSpace);
        data->error = data->directory->last_error();
    }
    // Delivered only while the preview and this task are alive; otherwise deleted here.
    manager.post(ID_CALC_DATA, data.release(), nullptr, false);
}

// Receives the posted figures in the window's own message handling, where changing labels is
// allowed.
int32_t FXQFileDirPreview::onCalcData(FXObject*, FXSelector, void* argument) {
    // The void pointer is first taken as the common choreParam base and then checked by
    // dynamic_cast, so another kind of parameter gives null and ends in the blank text.
    auto* data = dynamic_cast<choreCalcData*>(static_cast<FXQuelmarApp::choreParam*>(argument));
    if (infoLabel == nullptr) {
        return 1;
    }
    // An error during the query blanks the line, so a failed measurement is not shown as zero
    // bytes free. On success the message takes free space first and total second.
    if (data != nullptr && data->directory != nullptr && data->error.IsEmpty()) {
        FXString text;
        (void)formatMessage(text, Message(kFreeSpaceMessage), SizeText(data->freeSpace),
                            SizeText(data->totalSize));
        infoLabel->setText(text);
        infoLabel->show();
    } else {
        infoLabel->setText(FXString(u" "));
    }
    return 1;
}
