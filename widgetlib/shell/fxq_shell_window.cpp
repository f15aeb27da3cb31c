/*
 * Assembles a main window from parts that its current layout makes, and replaces the whole set
 * when another layout becomes current. The part fields are bare pointers to child widgets; the
 * window owns the children, and rebuildParts() clears the fields together with them. create()
 * loads the settings first, which may choose the layout, then lets createMenus() make what it
 * wants and buildParts() add what the options still ask for. The frames around the client area are
 * placed by hand in layout(). Commands arrive as messages, and verb texts are passed on to the
 * verb processor.
 */
#include "widgetlib/shell/fxq_shell_window.h"

#include <algorithm>
#include <string>

#include "processor/nls/catalog_text.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/core/fx_native_string.h"
#include "toolkit/menu/fx_menu_caption.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/settings/fx_settings.h"
#include "toolkit/settings/fx_window_settings.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"
#include "widgetlib/explorer/fxq_explorer_toolbar.h"
#include "widgetlib/shell/fxq_shell_browser_item.h"
#include "widgetlib/shell/fxq_shell_category_group.h"
#include "widgetlib/shell/fxq_shell_category_view.h"
#include "widgetlib/shell/fxq_shell_layout.h"
#include "widgetlib/widgets/fxq_group_box.h"

namespace {

// The three web commands share one handler. The entries for the category view and the preview
// panel match the selectors that the stock layout gives those widgets, so a layout with its own
// widgets must use the same ones to be heard.
const FXMapEntry FXQShellWindowMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQShellWindow::ID_LINK, FXQShellWindow::onCmdLink),
    FXMAPFUNC(SEL_COMMAND, FXQShellWindow::ID_ABOUT, FXQShellWindow::onCmdAbout),
    FXMAPFUNC(SEL_COMMAND, FXQShellWindow::ID_HELP_CONTEXT, FXQShellWindow::onCmdHelpContext),
    FXMAPFUNC(SEL_COMMAND, FXQShellWindow::ID_WEB_SUPPORT, FXQShellWindow::onCmdWebLinks),
    FXMAPFUNC(SEL_COMMAND, FXQShellWindow::ID_WEB_PRODUCT, FXQShellWindow::onCmdWebLinks),
    FXMAPFUNC(SEL_COMMAND, FXQShellWindow::ID_USER_MANUAL, FXQShellWindow::onCmdWebLinks),
    FXMAPFUNC(SEL_COMMAND, FXQShellWindow::ID_EXIT, FXQShellWindow::onCmdExit),
    FXMAPFUNC(SEL_COMMAND, FXQShellWindow::ID_PREVIEW_VERB, FXQShellWindow::onCmdPreviewVerb),
    FXMAPFUNC(SEL_COMMAND, FXQShellWindow::ID_RUN_VERB, FXQShellWindow::onCmdRunVerb),
    FXMAPFUNC(SEL_DOUBLE_CLICKED, FXQShellWindow::ID_CATEGORY_VIEW,
              FXQShellWindow::onCategoryDefault),
    FXMAPFUNC(SEL_CHANGED, FXQShellWindow::ID_CATEGORY_VIEW, FXQShellWindow::onCategoryChanged),
};

// Catalog message of the preview panel's task-bar group ("Details").
constexpr uint32_t kDetailsTitle = 928;
// Option word of a task-bar group.
constexpr uint32_t kTaskbarGroupOptions = 0x400;

// A null pointer and a window that cannot hold children both come out as null, so callers need a
// single test for both.
FXComposite* AsComposite(FXWindow* window) {
    return dynamic_cast<FXComposite*>(window);
}

// Each byte becomes one 16-bit code unit (layout names are ASCII).
FXString Widen(const std::string& text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text) {
        // The step through unsigned char prevents sign extension: where char is signed, byte 0xE9
        // would otherwise become 0xFFE9 instead of 0x00E9.
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return FXString(wide.c_str(), static_cast<int32_t>(wide.size()));
}

// A 16-bit verb text in the platform's narrow code page.
std::string NarrowVerb(const void* data) {
    // The data must point to 16-bit text ending in a zero unit, because no length comes with the
    // message.
    const FXString text(static_cast<const char16_t*>(data));
    const FXNativeString native(text);
    // A std::string must not be built from a null pointer, hence the empty text in its place.
    return native.text() != nullptr ? native.text() : "";
}

// A view joins a document by sending it SEL_CREATE with itself as the sender. With either side
// null nothing is sent, so windows without a content browser or view browser can call this
// unchecked.
void Register(FXObject* view, FXObject* document) {
    if (view != nullptr && document != nullptr) {
        (void)document->handle(view, FXSEL(SEL_CREATE, 0), nullptr);
    }
}

// The counterpart of Register(): SEL_DESTROY makes the document drop the sender. It must be sent
// while both objects are alive.
void Unregister(FXObject* view, FXObject* document) {
    if (view != nullptr && document != nullptr) {
        (void)document->handle(view, FXSEL(SEL_DESTROY, 0), nullptr);
    }
}

// destroy() is virtual and has to run while the object is still whole; from inside the base
// destructors the overrides of the derived class would no longer be reached.
void DestroyAndDelete(FXWindow* window) {
    window->destroy();
    delete window;
}

}  // namespace

FXIMPLEMENT_ABSTRACT(FXQShellWindow, FXMainWindow, FXQShellWindowMap,
                     ARRAYNUMBER(FXQShellWindowMap))

FXQShellWindow::FXQShellWindow() = default;

// Sets up the browser, the verbs and the window's own layout, but makes no part; that waits for
// create(), so the application can register its layouts first without parts being built twice.
FXQShellWindow::FXQShellWindow(FXApp* app, const FXString& title, FXIcon* icon, FXIcon* miniIcon,
                               uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                               int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom,
                               int32_t hspacing, int32_t vspacing)
    : FXMainWindow(app, title, icon, miniIcon, options, x, y, w, h, padleft, padright, padtop,
                   padbottom, hspacing, vspacing) {
    setFlags(FLAG_SELF_UPDATE);
    setSettingsKey(FXString(u"MAIN"));
    shellBrowser = Processor::MakeObject<FXQShellBrowser>(this);
    verbProcessor = std::make_unique<FXQVerbProcessor>(app);
    // Bound through the fields, so that the verbs reach whatever bar the fields hold when they
    // run, also after a change of layout.
    verbProcessor->bindWindow("toggle_statusbar", &statusBar, ID_TOGGLESHOWN);
    verbProcessor->bindWindow("toggle_taskbar", &taskBar, ID_TOGGLESHOWN);
    // Unlike the two bars above, the target here is the window itself, which lives as long as its
    // verb processor, so it is bound directly. These verbs end up in the command handlers at the
    // end of the file.
    verbProcessor->bindTarget("about", this, ID_ABOUT);
    verbProcessor->bindTarget("help_context", this, ID_HELP_CONTEXT);
    verbProcessor->bindTarget("user_manual", this, ID_USER_MANUAL);
    verbProcessor->bindTarget("web_support", this, ID_WEB_SUPPORT);
    verbProcessor->bindTarget("web_product", this, ID_WEB_PRODUCT);
    verbProcessor->bindTarget("exit", this, ID_EXIT);
    ownLayout = std::make_unique<FXQShellLayoutBase>(this, DECOR_MASK);
    // Set directly instead of through setLayout(), which would run a rebuild although there are no
    // parts yet.
    pageLayout = ownLayout.get();
    pageLayout->activate();
}

// The parts go first, while the browsers they are registered with still live.
FXQShellWindow::~FXQShellWindow() {
    // destroy() signs the window and its panes off from the browsers, so it has to come before the
    // children are deleted. The qualified name calls this class's version, the one virtual
    // dispatch would reach from a destructor anyway.
    if (isCreated()) {
        FXQShellWindow::destroy();
    }
    // The tool-bars pane's entries point at the tool bars: the pane goes before them.
    toolbarsPane.reset();
    // The loop ends because a deleted child takes itself out of the window's list; the list is
    // read afresh each time, since deleting one child may take others along.
    while (getFirst() != nullptr) {
        delete getFirst();
    }
}

FXQShellBrowser* FXQShellWindow::getShellBrowser() {
    return shellBrowser.Get();
}

FXQBrowser* FXQShellWindow::getContentBrowser() {
    // Made on first use and then kept. A null answer is not remembered, so createContentBrowser()
    // is asked again on the next call.
    if (!contentBrowser) {
        FXQBrowser* made = createContentBrowser();
        if (made != nullptr) {
            contentBrowser = Processor::ObjectRef<FXQBrowser>(made);
        }
    }
    return contentBrowser.Get();
}

// Default for windows without a content browser; Register() and Unregister() then do nothing for
// it.
FXQBrowser* FXQShellWindow::createContentBrowser() {
    return nullptr;
}

// Called by buildParts() under SHELL_OWN_CATEGORY_VIEW. With null the window simply goes without a
// category view.
FXWindow* FXQShellWindow::createOwnCategoryView() {
    return nullptr;
}

// Runs before buildParts(), at creation and again after each change of layout on a created window,
// so an override must make its menus and bars anew every time and keep no pointers to the old
// ones.
void FXQShellWindow::createMenus() {}

void FXQShellWindow::showAbout() {}

FXWindow* FXQShellWindow::getStatusBar() {
    return statusBar;
}

FXWindow** FXQShellWindow::leftFrameField() {
    // Hands out the address of the field, not the frame, so the holder sees the new frame after a
    // change of layout and null while there is none.
    return &leftFrame;
}

// ---- Layouts

int32_t FXQShellWindow::addLayout(const std::string& name, FXQShellLayout* added) {
    // The window takes ownership of the layout. A null layout adds nothing, and the answer is then
    // -1 as long as none is registered.
    if (added == nullptr) {
        return static_cast<int32_t>(layouts.size()) - 1;
    }
    // The first layout registered always becomes current, in place of the window's own one.
    if (layouts.empty()) {
        // The window's own layout hears that it stops being current before it goes.
        if (ownLayout) {
            ownLayout->deactivate();
            // Cleared before the own layout is deleted; otherwise setLayout() would call
            // deactivate() through a dangling pointer.
            pageLayout = nullptr;
            ownLayout.reset();
        }
        setLayout(name, added);
    }
    // A new name gets an empty slot here, which the code below fills.
    std::unique_ptr<FXQShellLayout>& slot = layouts[name];
    // Registering the same object again must not reach reset(): unique_ptr would delete the very
    // layout it is being given.
    if (slot.get() != added) {
        // A layout registered again under a current layout's name takes its place first.
        if (slot && slot.get() == pageLayout) {
            // The switch comes before reset() so that the old layout still lives when setLayout()
            // calls its deactivate(). A layout that is not current is replaced without a rebuild.
            setLayout(name, added);
        }
        slot.reset(added);
    }
    return static_cast<int32_t>(layouts.size()) - 1;
}

void FXQShellWindow::setLayout(const std::string& name, FXQShellLayout* chosen) {
    // Choosing the current layout again costs nothing and keeps the parts as they are.
    if (chosen == pageLayout) {
        return;
    }
    if (pageLayout != nullptr) {
        pageLayout->deactivate();
    }
    pageLayout = chosen;
    // Must be set before rebuildParts(), because the settings keys of the new parts begin with
    // this name.
    layoutName = name;
    if (pageLayout != nullptr) {
        pageLayout->activate();
    }
    rebuildParts();
    // Only does something on a window already created; before that, rebuildParts() has left the
    // view and its menu pane null.
    fillViewMenuPane();
}

void FXQShellWindow::selectLayout(int32_t index) {
    // An index out of range is ignored. Positions are counted in the container's own order, the
    // same as in currentLayoutIndex().
    if (index < 0 || index >= static_cast<int32_t>(layouts.size())) {
        return;
    }
    auto entry = layouts.begin();
    std::advance(entry, index);
    setLayout(entry->first, entry->second.get());
}

void FXQShellWindow::selectLayout(const std::string& name) {
    const auto found = layouts.find(name);
    // An unknown name leaves the current layout in place, which loadSettings() relies on when a
    // stored name is no longer registered.
    if (found != layouts.end()) {
        setLayout(found->first, found->second.get());
    }
}

// Found by comparing pointers, so the answer is empty while the window still uses its own layout,
// which is not among the registered ones.
std::string FXQShellWindow::currentLayoutName() const {
    for (const auto& [name, registered] : layouts) {
        if (registered.get() == pageLayout) {
            return name;
        }
    }
    return std::string();
}

int32_t FXQShellWindow::currentLayoutIndex() const {
    int32_t index = 0;
    for (const auto& entry : layouts) {
        if (entry.second.get() == pageLayout) {
            return index;
        }
        ++index;
    }
    // Also the answer when the current layout is not registered, so 0 alone does not prove that
    // the first layout is current.
    return 0;
}

// ---- Parts

void FXQShellWindow::setPartKey(FXWindow* window, const std::string& name) {
    // Lets callers pass on whatever a factory answered, null included.
    if (window == nullptr) {
        return;
    }
    // The layout's name in front keeps the settings of each layout apart: part "StatusBar" under a
    // layout named "Wide" gets the key "WideStatusBar".
    const FXString key = Widen(layoutName + name);
    settingsKeys.push_back(key);
    window->setSettingsKey(key);
}

FXWindow* FXQShellWindow::makeTopPacker(FXComposite* parent) {
    return pageLayout != nullptr && parent != nullptr ? pageLayout->createTopPacker(parent)
                                                      : nullptr;
}

// Without a layout the window itself is the container, as in the stock layout.
FXWindow* FXQShellWindow::makeClientContainer(FXWindow* window) {
    return pageLayout != nullptr ? pageLayout->clientContainer(window) : window;
}

FXWindow* FXQShellWindow::makeBottomFrame(FXComposite* parent) {
    return pageLayout != nullptr && parent != nullptr ? pageLayout->createBottomFrame(parent)
                                                      : nullptr;
}

FXWindow* FXQShellWindow::makeLeftFrame(FXWindow* window) {
    return makeClientFrame(window, true);
}

FXWindow* FXQShellWindow::makeMainFrame(FXWindow* window) {
    return makeClientFrame(window, false);
}

// The left frame stands before the main frame in the client window, the main frame after the
// left one.
FXWindow* FXQShellWindow::makeClientFrame(FXWindow* window, bool left) {
    // The container is asked for once and kept until the next rebuild, so both frames land in the
    // same one whichever is made first.
    if (clientWindow == nullptr) {
        clientWindow = makeClientContainer(window);
    }
    FXComposite* client = AsComposite(clientWindow);
    if (pageLayout == nullptr || client == nullptr) {
        return nullptr;
    }
    FXWindow* frame =
        left ? pageLayout->createLeftFrame(client) : pageLayout->createMainFrame(client);
    FXWindow* other = left ? mainFrame : leftFrame;
    // The frames can be made in either order, for example the left one late, by the first task-bar
    // group. As a new child comes last, it is moved next to its neighbour, but only where both
    // have the same parent, since linking works among siblings.
    if (frame != nullptr && other != nullptr && other->getParent() == frame->getParent()) {
        if (left) {
            frame->linkBefore(other);
        } else {
            frame->linkAfter(other);
        }
    }
    return frame;
}

// Only makes the bar and gives it its key; the caller stores it in statusBar.
FXWindow* FXQShellWindow::makeStatusBarIn(FXWindow* frame) {
    FXComposite* parent = AsComposite(frame);
    if (pageLayout == nullptr || parent == nullptr) {
        return nullptr;
    }
    FXWindow* bar = pageLayout->createStatusBar(parent);
    setPartKey(bar, "StatusBar");
    return bar;
}

FXWindow* FXQShellWindow::ensureMainFrame() {
    // Reached both from buildParts() and from makeCategoryView(), so the frame may stand already.
    // After a null answer the next call tries again.
    if (mainFrame == nullptr) {
        mainFrame = makeMainFrame(this);
        setPartKey(mainFrame, "HFRAME");
    }
    return mainFrame;
}

FXWindow* FXQShellWindow::makeCategoryView() {
    FXComposite* frame = AsComposite(ensureMainFrame());
    if (pageLayout == nullptr || frame == nullptr) {
        return nullptr;
    }
    FXWindow* view = pageLayout->createCategoryView(frame);
    setPartKey(view, "IconlistList");
    // The first view becomes the window's category view, and later ones are only returned. A view
    // of another class leaves the field null, and the category functions then do nothing.
    if (categoryView == nullptr) {
        categoryView = dynamic_cast<FXQShellCategoryView*>(view);
    }
    return view;
}

FXWindow* FXQShellWindow::makeExplorerBar() {
    // The task bar brings its left frame along even if the options do not ask for one.
    if (leftFrame == nullptr) {
        leftFrame = makeLeftFrame(this);
    }
    FXComposite* frame = AsComposite(leftFrame);
    if (pageLayout == nullptr || frame == nullptr) {
        return nullptr;
    }
    FXWindow* bar = pageLayout->createExplorerBar(frame);
    setPartKey(bar, "ExplorerBar");
    return bar;
}

FXWindow* FXQShellWindow::addTaskbarGroup(const FXString& title, const std::string& name) {
    // The first group makes the task bar, so createMenus() can add groups before buildParts() has
    // run.
    if (taskBar == nullptr) {
        taskBar = makeExplorerBar();
    }
    FXComposite* bar = AsComposite(taskBar);
    if (bar == nullptr) {
        return nullptr;
    }
    auto* group = new FXQGroupBox(bar, title, kTaskbarGroupOptions, 0, 0, 0, 0, 10, 10, 4, 4, 4, 4);
    group->setVSpacing(0);
    group->show();
    setPartKey(group, "TASKBAR_" + name);
    // A name used twice makes findTaskbarGroup() answer the newer group; the older one stays in
    // the bar as a child.
    taskbarGroups[name] = group;
    return group;
}

FXWindow* FXQShellWindow::addPreviewPanel(int32_t flag) {
    // Only flag 0 makes a panel.
    if (flag != 0) {
        return nullptr;
    }
    // The catalog may have no such text; the group then gets an empty title.
    const char16_t* title = Processor::CatalogText(kDetailsTitle);
    previewGroup = addTaskbarGroup(title != nullptr ? FXString(title) : FXString(), "PreviewPanel");
    FXComposite* group = AsComposite(previewGroup);
    if (pageLayout == nullptr || group == nullptr) {
        return nullptr;
    }
    // Answers the group around the panel, not the panel, and null if the layout made no panel.
    return pageLayout->createPreviewPanel(group, shellBrowser.Get()) != nullptr ? previewGroup
                                                                                : nullptr;
}

FXWindow* FXQShellWindow::makeToolbarPanel() {
    if (topPacker == nullptr) {
        topPacker = makeTopPacker(this);
    }
    FXComposite* packer = AsComposite(topPacker);
    if (pageLayout == nullptr || packer == nullptr) {
        return nullptr;
    }
    FXWindow* panel = pageLayout->createToolbarPanel(packer);
    setPartKey(panel, "ToolbarPanel");
    // On a window already created nobody else would create the new widgets. Creating from the top
    // packer covers the packer too, in case it was made just above.
    if (isCreated()) {
        topPacker->create();
    }
    return panel;
}

FXWindow* FXQShellWindow::addToolbar(const FXString& title, const std::string& name) {
    if (toolbarPanel == nullptr) {
        toolbarPanel = makeToolbarPanel();
    }
    FXComposite* panel = AsComposite(toolbarPanel);
    if (pageLayout == nullptr || panel == nullptr) {
        return nullptr;
    }
    FXWindow* bar = pageLayout->createToolbar(panel, shellBrowser.Get());
    // Only explorer tool bars can show a title; for a plain tool bar the title is dropped.
    if (auto* explorer = dynamic_cast<FXQExplorerToolbar*>(bar)) {
        explorer->setTitle(title);
    }
    // A bar without a name gets no settings key.
    if (!name.empty()) {
        setPartKey(bar, name);
    }
    return bar;
}

FXWindow* FXQShellWindow::makeMenubar() {
    if (topPacker == nullptr) {
        topPacker = makeTopPacker(this);
    }
    FXComposite* packer = AsComposite(topPacker);
    if (pageLayout == nullptr || packer == nullptr) {
        return nullptr;
    }
    // Stores the menu bar itself, unlike makeToolbarPanel(), whose caller keeps the result.
    menubar = pageLayout->createMenubar(packer);
    setPartKey(menubar, "MenubarPanel");
    if (isCreated()) {
        topPacker->create();
    }
    return menubar;
}

FXWindow* FXQShellWindow::addMenubarTitle(const FXString& text) {
    if (menubar == nullptr) {
        menubar = makeMenubar();
    }
    // Asked a second time because making the bar may have failed, for want of a layout, a packer
    // or the factory's answer.
    if (menubar == nullptr) {
        return nullptr;
    }
    // A pane of the window, updating itself and registered with the shell browser like every
    // pane the window makes.
    return new FXMenuTitle(menubar, text, nullptr, newMenuPane(this), 0x2000000);
}

void FXQShellWindow::unregisterMenuPanes() {
    // The panes are only signed off and forgotten here, not deleted. Clearing the list keeps a
    // later call from signing off panes that are gone by then.
    for (FXMenuPane* pane : menuPanes) {
        Unregister(pane, shellBrowser.Get());
    }
    menuPanes.clear();
}

void FXQShellWindow::fillViewMenuPane() {
    if (categoryView == nullptr || viewMenuPane == nullptr) {
        return;
    }
    // The separator divides the application's entries from the view's; an empty pane needs none.
    if (viewMenuPane->getFirst() != nullptr) {
        (void)new FXMenuSeparator(viewMenuPane);
    }
    (void)categoryView->fillContextMenu(viewMenuPane, nullptr, 0);
    // The entries were added after the pane was made, so they still have to be created.
    viewMenuPane->create();
}

// Fills the gaps that createMenus() left: a part is made only if its option is set and its field
// is still null, so running this after parts exist does not double them.
void FXQShellWindow::buildParts() {
    const uint32_t options = getOptions();
    if ((options & SHELL_TOP_PACKER) != 0 && topPacker == nullptr) {
        topPacker = makeTopPacker(this);
    }
    if ((options & SHELL_LEFT_FRAME) != 0 && leftFrame == nullptr) {
        leftFrame = makeLeftFrame(this);
    }
    if ((options & SHELL_MAIN_FRAME) != 0 && mainFrame == nullptr) {
        (void)ensureMainFrame();
    }
    if ((options & SHELL_BOTTOM_FRAME) != 0 && bottomFrame == nullptr) {
        bottomFrame = makeBottomFrame(this);
        if (bottomFrame != nullptr) {
            statusBar = makeStatusBarIn(bottomFrame);
        }
    }
    if (toolbarsPane) {
        // The pane lists the tool bars, so it is filled only now that createMenus() has added
        // them. A panel of another class has no such menu.
        if (auto* panel = dynamic_cast<FXQExplorerToolbarPanel*>(toolbarPanel)) {
            (void)panel->fillMenu(toolbarsPane.get());
        }
    }
    if (categoryView == nullptr) {
        if ((options & SHELL_OWN_CATEGORY_VIEW) != 0) {
            FXWindow* own = createOwnCategoryView();
            categoryView = dynamic_cast<FXQShellCategoryView*>(own);
            if (own != nullptr) {
                setPartKey(own, "IconlistList");
            }
            if (categoryView != nullptr) {
                // Kept for create(), which registers the shell browser with it after the parts are
                // built.
                viewBrowser = categoryView->getBrowser();
            }
        }
        if (categoryView == nullptr) {
            // What follows concerns the category view alone.
            return;
        }
    }
    // Modes set by the application replace the view's own styles, in the order given; with none
    // set, the view keeps what it came with.
    if (!viewModes.empty()) {
        categoryView->clearViewStyles();
        for (const int32_t mode : viewModes) {
            categoryView->addViewStyle(static_cast<int32_t>(viewModeStyle(mode)));
        }
        categoryView->setStyle(FXQIconList::VIEW_TILES,
                               categoryView->getStyle(FXQIconList::VIEW_CATEGORY));
    }
}

void FXQShellWindow::rebuildParts() {
    // The panes must leave the shell browser before the deletions below, or it would go on
    // notifying deleted objects.
    unregisterMenuPanes();
    // These two sit inside the top packer and the left frame. Once deleted they are out of their
    // parents' lists, so the loop over the children does not meet them again.
    for (FXWindow* part : {menubar, taskBar}) {
        if (part != nullptr) {
            DestroyAndDelete(part);
        }
    }
    // Every field that pointed into the old parts is cleared, the menu bar, the preview group
    // and the task-bar groups included: they are deleted with the children below.
    categoryView = nullptr;
    topPacker = nullptr;
    clientWindow = nullptr;
    bottomFrame = nullptr;
    leftFrame = nullptr;
    mainFrame = nullptr;
    statusBar = nullptr;
    menubar = nullptr;
    toolbarPanel = nullptr;
    taskBar = nullptr;
    // The tool-bars pane stays; its entries pointed at the old tool bars.
    if (toolbarsPane) {
        while (FXWindow* entry = toolbarsPane->getFirst()) {
            DestroyAndDelete(entry);
        }
    }
    viewMenuPane = nullptr;
    previewGroup = nullptr;
    taskbarGroups.clear();
    // Takes the rest, each child with its own subtree. Reading getFirst() anew each round avoids
    // stepping on from a deleted child.
    while (FXWindow* child = getFirst()) {
        DestroyAndDelete(child);
    }
    settingsKeys.clear();
    // Before creation the window stays empty and create() builds the parts later, so registering
    // or choosing layouts beforehand makes no widgets.
    if (isCreated()) {
        createMenus();
        buildParts();
        // The base class creates children only in its own create(), which has already run, so the
        // new ones are created here.
        for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
            child->create();
        }
        sendUpdate(0xFFFFFFFF);
    }
}

// ---- Creation

void FXQShellWindow::create() {
    if (isCreated()) {
        return;
    }
    // Also makes the content browser if there is none yet. The settings are loaded right after and
    // before any part is made: the layout they name only becomes current, and the parts are then
    // built once, in that layout.
    Register(shellBrowser.Get(), getContentBrowser());
    (void)loadSettings();
    createMenus();
    buildParts();
    // Creates the window together with the parts just built, so these have to stand before it.
    FXMainWindow::create();
    fillViewMenuPane();
    // Must follow buildParts(), which is where the view browser becomes known.
    Register(shellBrowser.Get(), viewBrowser.Get());
    Register(this, shellBrowser.Get());
}

void FXQShellWindow::destroy() {
    // Makes a second call harmless, as when the destructor follows an earlier destroy().
    if (!isCreated()) {
        return;
    }
    // Undoes the registrations of create() while the browsers and the views still exist; the base
    // class lets go of the window last.
    Unregister(shellBrowser.Get(), viewBrowser.Get());
    unregisterMenuPanes();
    Unregister(this, shellBrowser.Get());
    // The content browser must not keep notifying a shell browser that may go with the window.
    Unregister(shellBrowser.Get(), contentBrowser.Get());
    FXMainWindow::destroy();
}

// ---- Geometry

void FXQShellWindow::placeFrame(FXWindow* frame, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Gives a frame the whole area unless it asks to be centred vertically without filling the
    // height.
    const uint32_t hints = frame->getLayoutHints();
    int32_t top = y;
    int32_t height = h;
    if ((hints & LAYOUT_FILL_Y) == 0 && (hints & LAYOUT_FIX_Y) == LAYOUT_CENTER_Y) {
        const int32_t own =
            (hints & LAYOUT_FIX_HEIGHT) != 0 ? frame->getHeight() : frame->getDefaultHeight(w);
        // With y = 50, h = 400 and an own height of 300, the frame starts at 50 + (400 - 300) / 2
        // = 100. A frame as high as the area or higher gets exactly the area.
        if (own < h) {
            // Centred in the free area, between the top packer and the bottom frame.
            height = own;
            top = y + (h - own) / 2;
        }
    }
    frame->position(x, top, w, height);
}

// Takes the top packer and the bottom frame off the free area first and gives the client area the
// rest: 600 high without padding, with a packer of 60 and a bottom frame of 20, leaves 520
// starting at y = 60.
void FXQShellWindow::layout() {
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    int32_t x = getPadLeft();
    int32_t y = getPadTop();
    int32_t w = width - getPadLeft() - getPadRight();
    int32_t h = height - getPadTop() - getPadBottom();
    if (topPacker != nullptr) {
        // The height is asked for the full inner width, even if the packer is then made only as
        // wide as its default.
        const int32_t th = topPacker->getDefaultHeight(w);
        const uint32_t hints = topPacker->getLayoutHints();
        int32_t tw = w;
        int32_t tx = getPadLeft();
        if ((hints & LAYOUT_FILL_X) == 0) {
            tw = topPacker->getDefaultWidth();
            if ((hints & LAYOUT_RIGHT) != 0) {
                tx = width - getPadRight() - tw;
            }
        }
        topPacker->position(tx, getPadTop(), tw, th);
        y += th;
        h -= th;
    }
    if (bottomFrame != nullptr) {
        const int32_t bh = bottomFrame->getDefaultHeight(w);
        // Measured from the lower edge, so its place does not depend on what stands above it.
        bottomFrame->position(getPadLeft(), height - getPadBottom() - bh, w, bh);
        h -= bh;
    }
    // A container of the layout's own gets the whole client area and arranges the frames inside it
    // itself; they are placed here only when the window is their container.
    if (clientWindow != nullptr && clientWindow != this) {
        clientWindow->position(x, y, w, h);
    } else {
        // A hidden left frame takes no width, so the main frame moves over to the edge.
        if (leftFrame != nullptr && leftFrame->shown()) {
            // With LAYOUT_FILL_X the left frame gets half: of 800 it takes 400 and leaves 400 for
            // the main frame.
            const int32_t lw = (leftFrame->getLayoutHints() & LAYOUT_FILL_X) != 0
                                   ? w / 2
                                   : leftFrame->getDefaultWidth();
            placeFrame(leftFrame, x, y, lw, h);
            x += lw;
            w -= lw;
        }
        if (mainFrame != nullptr) {
            placeFrame(mainFrame, x, y, w, h);
        }
    }
    clearFlags(FLAG_DIRTY);
}

int32_t FXQShellWindow::getDefaultWidth() {
    const auto of = [](FXWindow* part) { return part != nullptr ? part->getDefaultWidth() : 0; };
    const int32_t across = std::max(of(topPacker), of(bottomFrame));
    const int32_t sideBySide = of(leftFrame) + of(mainFrame);
    // The bars stand above each other and the frames side by side: bars of 500 and 300 with frames
    // of 200 and 400 need max(500, 600) = 600, plus the padding.
    return std::max(across, sideBySide) + getPadLeft() + getPadRight();
}

int32_t FXQShellWindow::getDefaultHeight(int32_t width) {
    // The inner width, as the toolkit's top window takes it.
    int32_t w = width - getPadLeft() - getPadRight();
    // The bars add up, while of the two frames only the higher one counts: bars of 60 and 20 with
    // frames 300 and 400 high give 80 + 400 = 480, plus the padding.
    int32_t total = 0;
    for (FXWindow* part : {topPacker, bottomFrame}) {
        if (part != nullptr) {
            total += part->getDefaultHeight(w);
        }
    }
    const auto ownHeight = [](FXWindow* frame, int32_t forWidth) {
        return (frame->getLayoutHints() & LAYOUT_FIX_HEIGHT) != 0
                   ? frame->getHeight()
                   : frame->getDefaultHeight(forWidth);
    };
    int32_t side = 0;
    if (leftFrame != nullptr) {
        const int32_t lw = leftFrame->getDefaultWidth();
        // The main frame is asked with the width left beside the left frame, because its height
        // may depend on that width.
        w -= lw;
        side = ownHeight(leftFrame, lw);
    }
    if (mainFrame != nullptr) {
        side = std::max(side, ownHeight(mainFrame, w));
    }
    return total + side + getPadTop() + getPadBottom();
}

// ---- Settings and showing

void FXQShellWindow::saveSettings() {
    // Stores the layout by name, not by index, so registering further layouts does not change what
    // the entry means.
    FXWindowSettings settings(*this);
    if (settings.isValid()) {
        (void)settings.store()->writeStringEntry(settings.section(), FXString(u"LAYOUTMODE"),
                                                 Widen(currentLayoutName()));
    }
    FXMainWindow::saveSettings();
}

bool FXQShellWindow::loadSettings() {
    FXWindowSettings settings(*this);
    // Without a valid settings section, or when the base class loads nothing, the layout stays as
    // it is.
    if (!settings.isValid() || !FXMainWindow::loadSettings()) {
        return false;
    }
    const FXString mode =
        settings.store()->readStringEntry(settings.section(), FXString(u"LAYOUTMODE"), FXString());
    const FXNativeString native(mode);
    // Works only for layouts registered before create(), since an unknown name is ignored.
    selectLayout(std::string(native.text() != nullptr ? native.text() : ""));
    return true;
}

void FXQShellWindow::show() {
    FXMainWindow::show();
}

// The placement's rectangle is the frame's already; a saved one that reaches off the screen is
// pulled onto it before the window is first shown there.
void FXQShellWindow::showPlacement(int32_t placement) {
    // Only a placement still waiting for the first showing is corrected; a window already on the
    // screen is left where it is.
    if (!shown() && pendingPlacement().state != FXTopPlacement::NONE) {
        FXTopPlacement saved = pendingPlacement();
        int32_t x = saved.x;
        int32_t y = saved.y;
        int32_t w = saved.w;
        int32_t h = saved.h;
        // Changes its arguments in place. They are 32-bit copies because the placement's own
        // fields are 16 bits wide, hence the casts back.
        clampToRoot(x, y, w, h);
        saved.x = static_cast<int16_t>(x);
        saved.y = static_cast<int16_t>(y);
        saved.w = static_cast<int16_t>(w);
        saved.h = static_cast<int16_t>(h);
        setPlacement(saved, false);
    }
    FXMainWindow::showPlacement(placement);
}

// ---- Views and verbs

FXWindow* FXQShellWindow::findTaskbarGroup(const std::string& name) const {
    const auto found = taskbarGroups.find(name);
    // The map is emptied at each rebuild, so a group must be looked up anew after a change of
    // layout.
    return found != taskbarGroups.end() ? found->second : nullptr;
}

void FXQShellWindow::beginRenameCurrent() {
    const FXQBrowserItem* current = shellBrowser->getCurrentItem();
    // Needs both a category view to edit in and a current item; otherwise nothing happens.
    if (categoryView != nullptr && current != nullptr) {
        categoryView->beginEdit(current, FXQIconList::COLUMN_KEY_NAME);
    }
}

std::string FXQShellWindow::currentItemName() {
    // The cast gives null both without a current item and for an item of another class, and either
    // way the name is empty.
    const auto* item = dynamic_cast<const FXQShellBrowserItem*>(shellBrowser->getCurrentItem());
    return item != nullptr ? item->name : std::string();
}

FXQShellCategoryGroup* FXQShellWindow::findCategory(const std::string& identifier) {
    return categoryView != nullptr ? categoryView->findCategory(identifier) : nullptr;
}

void FXQShellWindow::clearCategory(FXQBrowserViewGroup* group) {
    if (categoryView != nullptr && group != nullptr) {
        categoryView->clearCategory(group);
    }
}

void FXQShellWindow::removeEmptyCategories() {
    if (categoryView != nullptr) {
        categoryView->removeEmptyCategories();
    }
}

void FXQShellWindow::bindVerbHandler(const std::string& verb, Processor::VerbHandler* handler) {
    verbProcessor->bindHandler(verb, handler);
}

// ---- Messages

int32_t FXQShellWindow::onCmdLink(FXObject*, FXSelector, void*) {
    // Answers 1 so that the message counts as handled although nothing is done.
    return 1;
}

int32_t FXQShellWindow::onCmdAbout(FXObject*, FXSelector, void*) {
    showAbout();
    return 1;
}

int32_t FXQShellWindow::onCmdHelpContext(FXObject*, FXSelector, void*) {
    // Lives on this call's stack, so the request is valid only until showHelp() returns.
    FXHelpRequest request;
    request.kind = 0;
    request.shell = this;
    (void)getApp()->showHelp(&request);
    return 1;
}

int32_t FXQShellWindow::onCmdWebLinks(FXObject*, FXSelector, void*) {
    return 1;
}

// Exactly what the close button does: the window's close handling asks the target, else the
// application quits.
int32_t FXQShellWindow::onCmdExit(FXObject*, FXSelector, void*) {
    (void)handle(this, FXSEL(SEL_CLOSE, 0), nullptr);
    return 1;
}

int32_t FXQShellWindow::onCmdPreviewVerb(FXObject*, FXSelector, void* data) {
    // The panel is always told that the message was handled, whatever the verb's own result;
    // without data no verb runs.
    if (data != nullptr) {
        (void)verbProcessor->executeVerb(NarrowVerb(data));
    }
    return 1;
}

int32_t FXQShellWindow::onCmdRunVerb(FXObject*, FXSelector, void* data) {
    if (data == nullptr) {
        return 1;
    }
    // Unlike onCmdPreviewVerb(), this passes the verb's result on to the sender.
    return verbProcessor->executeVerb(NarrowVerb(data));
}
