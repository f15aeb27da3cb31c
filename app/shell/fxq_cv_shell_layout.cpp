#include "app/shell/fxq_cv_shell_layout.h"

#include <string>

#include "common/catalog/message_catalog.h"
#include "common/catalog/resource_xml.h"
#include "common/xml/xml_node.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/core/fx_native_string.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/shell/fxq_shell_window.h"

namespace {

// Catalog message of the header's label, "Local Computer".
constexpr uint32_t kLocalComputerMessage = 833;
// The computer icon: three stacked frames, opaque black transparent.
constexpr uint32_t kComputerIconOptions = 0x210;
constexpr FXColor kComputerIconTransparent = 0xFF000000;
// Fill in both directions.
constexpr uint32_t kFillBoth = 0xC00;
// The page a layout shows without an id of its own.
constexpr char16_t kStartPage[] = u"local_tasks";

// The application's shared icons, through the layout's window.
FXQuelmarApp* IconSource(const FXQShellWindow* shell) {
    return shell != nullptr ? dynamic_cast<FXQuelmarApp*>(shell->getApp()) : nullptr;
}

// The first element, the root included, with that name whose "id" is the id (depth first, in
// document order).
const XmlNode* FindElementWithId(const XmlNode* node, const std::string& name,
                                 const std::string& id) {
    if (node == nullptr) {
        return nullptr;
    }
    if (node->name == name && node->hasAttr("id") && node->getAttr("id", "") == id) {
        return node;
    }
    for (const XmlNode* child : *node) {
        if (const XmlNode* found = FindElementWithId(child, name, id)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

// ---- FXQCVShellLayout

FXQCVShellLayout::FXQCVShellLayout(FXQShellWindow* shell, uint32_t options)
    : FXQShellLayoutBase(shell, options) {}

FXWindow* FXQCVShellLayout::createMainFrame(FXComposite* parent) {
    FXWindow* frame = FXQShellLayoutBase::createMainFrame(parent);
    if (auto* composite = dynamic_cast<FXComposite*>(frame)) {
        (void)createHeader(composite);
    }
    return frame;
}

FXWindow* FXQCVShellLayout::createHeader(FXComposite* parent) {
    // The header part runs across the page's width; the computer sits at its right, as high as
    // the part. The toolkit's packers start hidden: every part is shown as it is made.
    auto* part = new FXHorizontalFrame(parent, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    part->show();
    auto* header =
        new FXHorizontalFrame(part, LAYOUT_RIGHT | LAYOUT_FILL_Y, 0, 0, 0, 0, 2, 2, 2, 2, 4, 4);
    header->show();
    (new FXVerticalSeparator(header, 0x20800, 0, 0, 0, 0, 0, 0, 1, 1))->show();
    FXIcon* computer = nullptr;
    if (FXQuelmarApp* app = IconSource(shell)) {
        computer = app->getSharedIcon(fxComputerIconArt.data, kComputerIconOptions,
                                      kComputerIconTransparent, false, fxComputerIconArt.size);
    }
    const char16_t* local = catalog_message(kLocalComputerMessage);
    (new FXLabel(header, local != nullptr ? FXString(local) : FXString(), computer, 0x100000, 0, 0,
                 0, 0, 2, 2, 2, 2))
        ->show();
    return part;
}

// ---- FXQCVShellLayoutCategory

FXQCVShellLayoutCategory::FXQCVShellLayoutCategory(FXQShellWindow* shell, uint32_t options)
    : FXQCVShellLayout(shell, options) {}

void FXQCVShellLayoutCategory::refresh() {
    fillPage();
}

FXWindow* FXQCVShellLayoutCategory::createMainFrame(FXComposite* parent) {
    FXWindow* frame = FXQCVShellLayout::createMainFrame(parent);
    if (auto* composite = dynamic_cast<FXComposite*>(frame)) {
        (void)createPageArea(composite);
    }
    return frame;
}

FXWindow* FXQCVShellLayoutCategory::createCategoryView(FXComposite*) {
    return nullptr;
}

FXWindow* FXQCVShellLayoutCategory::createPageArea(FXComposite* parent) {
    auto* frame = new FXHorizontalFrame(parent, kFillBoth, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    frame->show();
    textView = new FXQTextView(frame, shell, FXQShellWindow::ID_RUN_VERB, kFillBoth);
    textView->show();
    textView->setBackColor(kPageBackColor);
    textView->setTextColor(FXResourceRef(FXResourceRef::Value{kPageTextColor}));
    if (FXQuelmarApp* app = IconSource(shell)) {
        textView->setBackgroundImage(app->getSharedIcon("background.png", 24, 0, true));
    }
    refresh();
    return frame;
}

void FXQCVShellLayoutCategory::fillPage() {
    fillPageWithId(FXString(kStartPage));
}

void FXQCVShellLayoutCategory::fillPageWithId(const FXString& pageId) {
    const XmlNode* document = get_resource_xml();
    if (document == nullptr || textView == nullptr) {
        return;
    }
    textView->clear();
    const FXNativeString id(pageId);
    const XmlNode* page =
        FindElementWithId(document, kResourceTextTag, id.text() != nullptr ? id.text() : "");
    if (page != nullptr) {
        (void)textView->setContent(page);
    }
}

// ---- FXQCVShellLayoutCategoryPage

FXQCVShellLayoutCategoryPage::FXQCVShellLayoutCategoryPage(FXQShellWindow* shell,
                                                           const FXString& page, uint32_t options)
    : FXQCVShellLayoutCategory(shell, options), pageId(page) {}

void FXQCVShellLayoutCategoryPage::fillPage() {
    fillPageWithId(pageId);
}
