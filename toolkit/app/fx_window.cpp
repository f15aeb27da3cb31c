/*
 * Builds windows, keeps them linked in a tree, takes them apart again, and writes and reads them
 * as a stream. A window is linked through its parent's first and last child and its own sibling
 * links, while a separate owner chain leads to its shell. Constructors end in appendTo, and
 * reordering and destruction go through unlink, so the parent's end links always follow the chain.
 * Loading fills the same links from the stream, and the outermost load checks the whole set with
 * linksAgree before anyone may walk it. The setters at the end compare first and ask for layout or
 * repaint only on a real change.
 */
#include "toolkit/app/fx_window.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_cursor.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_window_core.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"

namespace {

// The id picks the handler as well as the type: SEL_UPDATE with id 0 is the window's own update
// step, while with ID_TOGGLESHOWN it is a control asking about this window. Handlers listed under
// several types must work from the selector they are given.
const FXMapEntry FXWindowMap[] = {
    FXMAPFUNC(SEL_UPDATE, 0, FXWindow::onUpdate),
    FXMAPFUNC(SEL_DISPLAY_CHANGED, 0, FXWindow::onDisplayChanged),
    FXMAPFUNC(SEL_RESOURCES_CHANGED, 0, FXWindow::onResourcesChanged),
    FXMAPFUNC(SEL_FOCUS_SELF, 0, FXWindow::onFocusSelf),
    FXMAPFUNC(SEL_SELECTION_LOST, 0, FXWindow::onForwardAnswered),
    FXMAPFUNC(SEL_SELECTION_GAINED, 0, FXWindow::onForwardAnswered),
    FXMAPFUNC(SEL_CLIPBOARD_LOST, 0, FXWindow::onForwardAnswered),
    FXMAPFUNC(SEL_CLIPBOARD_GAINED, 0, FXWindow::onForwardAnswered),
    FXMAPFUNC(SEL_SELECTION_REQUEST, 0, FXWindow::onForward),
    FXMAPFUNC(SEL_DRAG_AND_DROP_ENTER, 0, FXWindow::onForward),
    FXMAPFUNC(SEL_DRAG_AND_DROP_LEAVE, 0, FXWindow::onForward),
    FXMAPFUNC(SEL_DRAG_AND_DROP_DROP, 0, FXWindow::onForward),
    FXMAPFUNC(SEL_DRAG_AND_DROP_MOTION, 0, FXWindow::onForward),
    FXMAPFUNC(SEL_DRAG_AND_DROP_REQUEST, 0, FXWindow::onForward),
    FXMAPFUNC(SEL_CLIPBOARD_REQUEST, 0, FXWindow::onForward),
    FXMAPFUNC(SEL_UNMAP, 0, FXWindow::onForward),
    FXMAPFUNC(SEL_MAP, 0, FXWindow::onForward),
    FXMAPFUNC(SEL_CONFIGURE, 0, FXWindow::onForward),
    FXMAPFUNC(SEL_MOUSE_WHEEL, 0, FXWindow::onForwardEnabled),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXWindow::onForwardEnabled),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXWindow::onForwardEnabled),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXWindow::onButtonPress),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_PRESS, 0, FXWindow::onButtonPress),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXWindow::onButtonPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXWindow::onButtonRelease),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_RELEASE, 0, FXWindow::onButtonRelease),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXWindow::onButtonRelease),
    FXMAPFUNC(SEL_KEYMAP, 0, FXWindow::onKeymap),
    FXMAPFUNC(SEL_COMMAND, ID_HIDE, FXWindow::onCmdHide),
    FXMAPFUNC(SEL_COMMAND, ID_SHOW, FXWindow::onCmdShow),
    FXMAPFUNC(SEL_COMMAND, ID_TOGGLESHOWN, FXWindow::onCmdToggleShown),
    FXMAPFUNC(SEL_COMMAND, ID_LOWER, FXWindow::onCmdLower),
    FXMAPFUNC(SEL_COMMAND, ID_RAISE, FXWindow::onCmdRaise),
    FXMAPFUNC(SEL_COMMAND, ID_DELETE, FXWindow::onCmdDelete),
    FXMAPFUNC(SEL_COMMAND, ID_DISABLE, FXWindow::onCmdDisable),
    FXMAPFUNC(SEL_COMMAND, ID_ENABLE, FXWindow::onCmdEnable),
    FXMAPFUNC(SEL_COMMAND, 14, FXWindow::onCmdRepaint),
    FXMAPFUNC(SEL_COMMAND, 61, FXWindow::onCmdParentShown),
    FXMAPFUNC(SEL_MOTION, 0, FXWindow::onMotion),
    FXMAPFUNC(SEL_BEGIN_DRAG, 0, FXWindow::onForward),
    FXMAPFUNC(SEL_END_DRAG, 0, FXWindow::onForward),
    FXMAPFUNC(SEL_DRAGGED, 0, FXWindow::onForward),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXWindow::onForwardAnswered),
    FXMAPFUNC(SEL_ENTER, 0, FXWindow::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXWindow::onLeave),
    FXMAPFUNC(SEL_DESTROY, 0, FXWindow::onDestroy),
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXWindow::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXWindow::onFocusOut),
    FXMAPFUNC(SEL_COMMAND, 32, FXWindow::onCmdGetShellTopic),
    FXMAPFUNC(SEL_COMMAND, 33, FXWindow::onCmdGetHelpTopic),
    FXMAPFUNC(SEL_COMMAND, 35, FXWindow::onCmdContextMenu),
    FXMAPFUNC(SEL_COMMAND, 36, FXWindow::onCmdContextHelp),
    FXMAPFUNC(SEL_CHANGED, 60, FXWindow::onChgRefresh),
    FXMAPFUNC(SEL_UPDATE, ID_TOGGLESHOWN, FXWindow::onUpdToggleShown),
    FXMAPFUNC(SEL_UPDATE, 6, FXWindow::onUpdShowEnable),
};

}  // namespace

FXIMPLEMENT(FXWindow, FXDrawable, FXWindowMap, ARRAYNUMBER(FXWindowMap))

namespace {

// A pointer with all bits set, distinct from null: null means there is no such window, this means
// the link was never read or its window is destroyed. It may be compared but never followed.
template <class T>
T* Invalid() {
    return reinterpret_cast<T*>(~uintptr_t{0});
}

// A new window starts enabled and due for update, repaint and layout, but not shown.
constexpr uint32_t kChildFlags = FLAG_ENABLED | FLAG_UPDATE | FLAG_DIRTY | FLAG_RECALC;

}  // namespace

// The window belongs to no tree until load has filled its links. Deleted before that, it is
// recognised by its invalid parent_ and skips the unlinking.
FXWindow::FXWindow()
    : parent_(Invalid<FXWindow>()),
      owner_(Invalid<FXWindow>()),
      first_(Invalid<FXWindow>()),
      last_(Invalid<FXWindow>()),
      next_(Invalid<FXWindow>()),
      prev_(Invalid<FXWindow>()),
      defaultCursor_(Invalid<FXCursor>()),
      dragCursor_(Invalid<FXCursor>()),
      accel_(Invalid<FXAccelTable>()),
      back_(FXResourceRef::Value{0}),
      flags_(kChildFlags) {
    // The argument is built before replaceCore runs, so the new core can still read the one the
    // base constructor made.
    replaceCore(new FXWindowCore(this, *core_));
}

// The root has no parent, so appendTo is not called and the sequence number is set by hand. Unlike
// the other constructors, this one marks the window as shown from the start.
FXWindow::FXWindow(FXApp* app, FXVisual* visual)
    : FXDrawable(app, 1, 1),
      sequence_(1),
      back_(FXResourceRef::Value{0}),
      flags_(kChildFlags | FLAG_SHELL | FLAG_SHOWN),
      options_(0x33C) {
    replaceCore(new FXWindowCore(this, *core_));
    core_->visual = visual;
}

// The tree parent is the application's root window, while the owner may be any window or null. The
// visual therefore comes from the application and not from the owner.
FXWindow::FXWindow(FXApp* app, FXWindow* owner, uint32_t options, int32_t x, int32_t y, int32_t w,
                   int32_t h)
    : FXDrawable(app, w, h),
      owner_(owner),
      x_(x),
      y_(y),
      back_(app->getColor(FX_COLOR_BASE)),
      flags_(kChildFlags | FLAG_SHELL),
      options_(options) {
    replaceCore(new FXWindowCore(this, *core_));
    core_->visual = app->getDefaultVisual();
    appendTo(app->core()->getRootWindow());
}

// The parent must not be null, since the application, colour and visual are all taken from it. It
// also becomes the owner, which lets getShell climb from any child to its shell.
FXWindow::FXWindow(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXDrawable(parent->getApp(), w, h),
      owner_(parent),
      x_(x),
      y_(y),
      back_(parent->getApp()->getColor(FX_COLOR_BASE)),
      flags_(kChildFlags),
      options_(options) {
    replaceCore(new FXWindowCore(this, *core_));
    core_->visual = parent->getVisual();
    appendTo(parent);
}

// The flag word is taken exactly as given, without the usual starting flags. Without an owner the
// parent takes that role; without a parent the window is a root with sequence 1.
FXWindow::FXWindow(FXApp* app, FXWindow* parent, FXWindow* owner, uint32_t flags)
    : FXDrawable(app, 1, 1), owner_(owner != nullptr ? owner : parent), flags_(flags) {
    replaceCore(new FXWindowCore(this, *core_));
    if (parent != nullptr) {
        core_->visual = parent->getVisual();
        appendTo(parent);
    } else {
        sequence_ = 1;
    }
}

FXWindow::~FXWindow() {
    while (first_ != nullptr && first_ != Invalid<FXWindow>()) {
        // The child's destructor unlinks it from this window, which moves first_ on to the next
        // child and so ends the loop.
        delete first_;
    }
    // The surfaces leave the graphics layer's tree ownerless, so nothing that comes for them
    // reaches this window any more.
    for (GrWindow* left : {surface(), detached_}) {
        if (left == nullptr) {
            continue;
        }
        left->owner = nullptr;
        // The graphics layer's root window is only disowned here, never destroyed; the same goes
        // for a surface that stands in no tree.
        if (left != GrRootWindow() && left->parent != nullptr) {
            GrDestroyWindow(left);
            delete left;
        }
    }
    // Cleared so that the base destructor, which runs later, does not find a handle to a deleted
    // surface.
    xid_ = nullptr;
    detached_ = nullptr;
    delete backBuffer_;
    // An invalid parent marks a window that was never loaded, with nothing to unlink. A null
    // parent does enter the block: unlink returns at once, and the application still forgets the
    // window.
    if (parent_ != Invalid<FXWindow>()) {
        FXWindow* parent = parent_;
        unlink();
        // Otherwise the parent's focus link would keep pointing at the deleted window.
        if (parent != nullptr && parent->focus_ == this) {
            parent->focus_ = nullptr;
        }
        if (app_ != nullptr && app_ != Invalid<FXApp>()) {
            app_->forgetWindow(this);
        }
        if (parent != nullptr) {
            // The remaining siblings may need new places. When the parent is itself inside this
            // destructor, its derived part is already gone and FXWindow's own recalc runs.
            parent->recalc();
        }
    }
    parent_ = owner_ = first_ = last_ = next_ = prev_ = Invalid<FXWindow>();
    defaultCursor_ = dragCursor_ = Invalid<FXCursor>();
    accel_ = Invalid<FXAccelTable>();
    target_ = Invalid<FXObject>();
}

void FXWindow::appendTo(FXWindow* parent) {
    parent_ = parent;
    next_ = nullptr;
    if (parent == nullptr) {
        prev_ = nullptr;
        return;
    }
    // Read before parent->last_ changes below. In an empty parent it is null, and the window then
    // becomes the first child as well as the last.
    prev_ = parent->last_;
    // A number is given once and kept when the window is attached elsewhere. After a last child
    // numbered 3 the new one gets 4; the first child of an empty parent gets 1.
    if (sequence_ == 0) {
        sequence_ = prev_ != nullptr ? prev_->sequence_ + 1 : 1;
    }
    (prev_ != nullptr ? prev_->next_ : parent->first_) = this;
    parent->last_ = this;
}

// Joins the two neighbours, or moves the parent's end link where there is no neighbour. parent_
// stays set, because linkBeside puts the window back under the same parent. The invalid pointer
// must be ruled out by the caller.
void FXWindow::unlink() {
    if (parent_ == nullptr) {
        return;
    }
    (prev_ != nullptr ? prev_->next_ : parent_->first_) = next_;
    (next_ != nullptr ? next_->prev_ : parent_->last_) = prev_;
    next_ = prev_ = nullptr;
}

FXWindow* FXWindow::getRoot() const {
    const FXWindow* window = this;
    while (window->parent_ != nullptr) {
        window = window->parent_;
    }
    return const_cast<FXWindow*>(window);
}

// Follows owners, not parents: a shell's parent is the root window, but its owner chain leads to
// the window it serves. Null when no window on the chain has the shell flag.
FXWindow* FXWindow::getShell() const {
    for (const FXWindow* window = this; window != nullptr; window = window->owner_) {
        if (window->isShell()) {
            return const_cast<FXWindow*>(window);
        }
    }
    return nullptr;
}

int32_t FXWindow::numChildren() const {
    int32_t count = 0;
    for (const FXWindow* child = first_; child != nullptr; child = child->next_) {
        ++count;
    }
    return count;
}

int32_t FXWindow::indexOfChild(const FXWindow* child) const {
    // The parent check guarantees that the walk below meets the child, so it needs no test for the
    // end of the chain.
    if (child == nullptr || child->parent_ != this) {
        return -1;
    }
    int32_t index = 0;
    for (const FXWindow* at = first_; at != child; at = at->next_) {
        ++index;
    }
    return index;
}

FXWindow* FXWindow::childAtIndex(int32_t index) const {
    if (index < 0) {
        return nullptr;
    }
    FXWindow* child = first_;
    // With three children, index 2 steps twice and gives the third; index 3 steps off the end and
    // gives null.
    while (child != nullptr && index-- > 0) {
        child = child->next_;
    }
    return child;
}

// A window counts as its own ancestor, and null has none. isChildOf rules out the first case to
// get a proper ancestor.
bool FXWindow::isAncestorOf(const FXWindow* window) const {
    for (; window != nullptr; window = window->parent_) {
        if (window == this) {
            return true;
        }
    }
    return false;
}

bool FXWindow::isChildOf(const FXWindow* ancestor) const {
    return ancestor != nullptr && ancestor != this && ancestor->isAncestorOf(this);
}

// With one window null the answer is the other's root; with both null, or windows of separate
// trees, it is null.
FXWindow* FXWindow::commonAncestor(FXWindow* a, FXWindow* b) {
    if (a == nullptr) {
        return b != nullptr ? b->getRoot() : nullptr;
    }
    if (b == nullptr) {
        return a->getRoot();
    }
    // Climbing from a, the first window that also contains b is the nearest common one. It can be
    // a or b itself.
    for (FXWindow* up = a; up != nullptr; up = up->parent_) {
        if (up->isAncestorOf(b)) {
            return up;
        }
    }
    return nullptr;
}

// One routine serves both directions by taking the links as member pointers. For linkBefore near
// is prev_ and far is next_: with children A, B, C, moving C before B gives A, C, B, and moving A
// before null gives B, C, A. The sibling must be a child of the same parent, which is not checked
// here.
void FXWindow::linkBeside(FXWindow* sibling, SiblingLink near, SiblingLink far, SiblingLink nearEnd,
                          SiblingLink farEnd) {
    if (sibling == this || parent_ == nullptr) {
        return;
    }
    FXWindow* parent = parent_;
    // Must come before the parent's end is read: a window already at the far end would otherwise
    // become its own neighbour. It also nulls both sibling links, so the far link needs no setting
    // in the null case.
    unlink();
    if (sibling == nullptr) {
        this->*near = parent->*farEnd;
        (this->*near != nullptr ? (this->*near)->*far : parent->*nearEnd) = this;
        parent->*farEnd = this;
    } else {
        // Taken before the sibling's near link is pointed at this window below, as the old
        // neighbour would be lost after that.
        this->*near = sibling->*near;
        this->*far = sibling;
        (this->*near != nullptr ? (this->*near)->*far : parent->*nearEnd) = this;
        sibling->*near = this;
    }
    recalc();
}

void FXWindow::linkBefore(FXWindow* sibling) {
    linkBeside(sibling, &FXWindow::prev_, &FXWindow::next_, &FXWindow::first_, &FXWindow::last_);
}

void FXWindow::linkAfter(FXWindow* sibling) {
    linkBeside(sibling, &FXWindow::next_, &FXWindow::prev_, &FXWindow::last_, &FXWindow::first_);
}

FXWindow* FXWindow::getChildAt(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return nullptr;
    }
    // Runs from the last child back, so that where children overlap the later one wins. Hidden
    // children are skipped, disabled ones are still found.
    for (FXWindow* child = last_; child != nullptr; child = child->prev_) {
        if (child->shown() && child->contains(x, y)) {
            return child;
        }
    }
    return nullptr;
}

FXWindow* FXWindow::findActiveChild() const {
    for (FXWindow* child = first_; child != nullptr; child = child->next_) {
        if (child->isActive()) {
            return child;
        }
    }
    return nullptr;
}

FXSettings* FXWindow::applicationRegistry() const {
    return app_ != nullptr ? app_->reg() : nullptr;
}

// The order here is the stream format and must match load field by field. The flag word, the
// settings key and the surface are not written, so FXWindow's load leaves the flags as the
// constructor set them.
void FXWindow::save(FXStream& store) const {
    FXDrawable::save(store);
    // Links are saved as objects, so saving one window carries along the windows reachable from
    // it.
    for (const FXObject* link : {parent_, owner_, first_, last_, next_, prev_, focus_}) {
        store.saveObject(link);
    }
    store.saveObject(defaultCursor_);
    store.saveObject(dragCursor_);
    store.saveObject(accel_);
    store.saveObject(target_);
    store << message_ << x_ << y_ << back_ << options_ << static_cast<uint32_t>(sequence_);
}

namespace {

// The windows made by the outermost window load running on a stream. A window load nested in
// it, through a link or through another object it loads, joins it; the outermost load checks
// them all once every reachable window has been read.
struct WindowGraphLoad {
    // Only compared, to tell whether a nested window load reads the same stream.
    const FXStream* store;
    std::vector<FXWindow*> windows;
};

// Null while no window load runs. Each thread has its own, so loads on different threads do not
// mix their windows.
thread_local WindowGraphLoad* runningGraphLoad = nullptr;

// Makes a graph load the running one for its lifetime.
class RunningGraphLoad {
public:
    explicit RunningGraphLoad(WindowGraphLoad& graph) : outer_(runningGraphLoad) {
        runningGraphLoad = &graph;
    }
    // Puts back the load that was running before, so a load on a second stream can run in the
    // middle of the first. It also runs when an exception leaves the scope.
    ~RunningGraphLoad() { runningGraphLoad = outer_; }
    RunningGraphLoad(const RunningGraphLoad&) = delete;
    RunningGraphLoad& operator=(const RunningGraphLoad&) = delete;

private:
    WindowGraphLoad* outer_;
};

}  // namespace

// The passes build on each other: first every tree link must stay within the set, then the child
// chains are walked, then each window with a parent must have been met in a chain, and last the
// parent and owner chains are tested for cycles. Owner links are left out of the first pass, since
// an owner may come from an earlier load.
bool FXWindow::linksAgree(std::span<FXWindow* const> windows) {
    const std::unordered_set<const FXWindow*> loaded(windows.begin(), windows.end());
    // Tree links first, so that the walks below read only these windows.
    for (const FXWindow* window : windows) {
        for (const FXWindow* link : {window->parent_, window->first_, window->last_, window->next_,
                                     window->prev_, window->focus_}) {
            if (link != nullptr && loaded.count(link) == 0) {
                return false;
            }
        }
        if (window->focus_ != nullptr && window->focus_->parent_ != window) {
            return false;
        }
        // Siblings share a parent: a window without one stands in no chain. Unchecked, such a
        // link could name a window that a save later writes in an earlier graph, and the saved
        // stream would not load back.
        if (window->parent_ == nullptr && (window->next_ != nullptr || window->prev_ != nullptr)) {
            return false;
        }
    }
    // Shared by all the chains, so a window found under two parents is caught as well as one
    // repeated under the same parent.
    std::unordered_set<const FXWindow*> chained;
    for (const FXWindow* window : windows) {
        const FXWindow* before = nullptr;
        for (const FXWindow* child = window->first_; child != nullptr; child = child->next_) {
            // A window met twice, here or in another chain, ends the walk.
            if (child->parent_ != window || child->prev_ != before ||
                !chained.insert(child).second) {
                return false;
            }
            before = child;
        }
        // For a window without children both are null; otherwise the last child reached must be
        // the one last_ names.
        if (before != window->last_) {
            return false;
        }
    }
    for (const FXWindow* window : windows) {
        // Such a window names a parent whose child chain does not hold it.
        if (window->parent_ != nullptr && chained.count(window) == 0) {
            return false;
        }
    }
    // Each walk marks the windows it passes; meeting its own mark again is a cycle. An owner
    // chain may lead to a window loaded earlier, whose chain was checked then: the walk ends
    // there.
    const auto chainsEnd = [&](FXWindow* FXWindow::*link) {
        std::unordered_map<const FXWindow*, size_t> walkOf;
        for (size_t walk = 0; walk < windows.size(); ++walk) {
            for (const FXWindow* at = windows[walk]; at != nullptr && loaded.count(at) != 0;
                 at = at->*link) {
                // emplace keeps an existing mark. In a chain A, B, C the walk from A marks all
                // three with 0, and the walk from B stops at once on that 0. If C led back to A,
                // walk 0 would meet its own mark and the answer would be false.
                const auto [mark, fresh] = walkOf.emplace(at, walk);
                if (!fresh) {
                    if (mark->second == walk) {
                        return false;
                    }
                    // An earlier walk already followed the chain from here to its end, so each
                    // window is passed once and the cost stays linear.
                    break;
                }
            }
        }
        return true;
    };
    // The chain checks above do not exclude a ring: two windows that are each other's only child
    // satisfy them all.
    return chainsEnd(&FXWindow::parent_) && chainsEnd(&FXWindow::owner_);
}

// The neighbours are not told, so this fits only when all windows that link to each other drop
// their links together.
void FXWindow::dropLinks() {
    parent_ = owner_ = first_ = last_ = next_ = prev_ = focus_ = nullptr;
}

void FXWindow::load(FXStream& store) {
    WindowGraphLoad own{&store, {this}};
    // A load on another stream counts as outermost too, even while this thread is in the middle of
    // one.
    const bool outermost = runningGraphLoad == nullptr || runningGraphLoad->store != &store;
    if (!outermost) {
        // Registered before any field is read, so that a failure further on still finds this
        // window and drops its links.
        runningGraphLoad->windows.push_back(this);
    }
    {
        // A joined load installs the running graph again, which changes nothing, and restores the
        // same one afterwards.
        RunningGraphLoad running(outermost ? own : *runningGraphLoad);
        FXDrawable::load(store);
        for (FXWindow** link : {&parent_, &owner_, &first_, &last_, &next_, &prev_, &focus_}) {
            fxloadlink(store, *link, &FXWindow::metaClass);
        }
        // Cursors have no class record yet, so no loaded object is one.
        FXObject* cursor = nullptr;
        for (FXCursor** link : {&defaultCursor_, &dragCursor_}) {
            // The cursor's place in the stream is read although the link becomes null, because the
            // fields after it would otherwise be read from the wrong position.
            store.loadObject(cursor);
            *link = nullptr;
        }
        fxloadlink(store, accel_, &FXAccelTable::metaClass);
        // The target may be an object of any class.
        fxloadlink(store, target_, nullptr);
        uint32_t sequence = 0;
        store >> message_ >> x_ >> y_ >> back_ >> options_ >> sequence;
        sequence_ = static_cast<int32_t>(sequence);
    }
    // A nested load cannot judge its links yet, as the windows they lead to may still be half
    // read.
    if (!outermost) {
        return;
    }
    // Links that contradict each other would send the tree's walks (recalc, the destructor,
    // getShell) round in cycles or into other trees, and a load that failed on the way leaves
    // links unread. Then no loaded window keeps a link, so deleting each one is safe, and the
    // stream fails.
    if (store.status() == FXStreamOK && linksAgree(own.windows)) {
        return;
    }
    store.setError(FXStreamFormat);
    // All windows lose their links, not just the contradictory ones, because an intact window may
    // point at a bad one.
    for (FXWindow* window : own.windows) {
        window->dropLinks();
    }
}

// Like the three names below, built on the first call and kept from then on, so callers may hold
// the reference.
const FXString& FXWindow::deleteType() {
    static const FXString name(u"DELETE");
    return name;
}

const FXString& FXWindow::textType() {
    static const FXString name(u"text/plain");
    return name;
}

const FXString& FXWindow::colorType() {
    static const FXString name(u"application/x-color");
    return name;
}

const FXString& FXWindow::urilistType() {
    static const FXString name(u"text/uri-list");
    return name;
}

bool FXWindow::changeOptions(uint32_t mask, uint32_t value) {
    // Bits of value outside the mask are ignored: options 1010, mask 0110 and value 0101 in binary
    // give 1100.
    const uint32_t options = (options_ & ~mask) | (value & mask);
    if (options == options_) {
        return false;
    }
    options_ = options;
    return true;
}

// Fonts are compared by address, so an equal font in another object counts as a change. The
// replaced font is not deleted here.
bool FXWindow::storeFont(FXFont*& field, FXFont* font) {
    if (font == nullptr) {
        fxerror("%s::setFont: NULL font specified.\n", getClassName());
    }
    if (font == field) {
        return false;
    }
    field = font;
    return true;
}

void FXWindow::replaceFont(FXFont*& field, FXFont* font) {
    if (storeFont(field, font)) {
        recalc();
        update();
    }
}

// The value is stored as given, with no range check, so limits are up to the calling setter.
void FXWindow::change(int32_t& field, int32_t value) {
    if (field != value) {
        field = value;
        recalc();
        update();
    }
}
