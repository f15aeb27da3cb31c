// Documents and their views: windows whose target is the document register when they are
// created and leave when they are destroyed; notifyViews reaches each registered view once,
// also while handlers add and destroy views.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/app/fx_window.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browser/fxq_document.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::QuelmarOnScreen;

// A window that counts the document's notifications and may run a hook on each.
class ViewWindow : public FXWindow {
    FXDECLARE(ViewWindow)
public:
    ViewWindow() = default;
    ViewWindow(FXWindow* parent, FXObject* document, std::string name,
               std::vector<std::string>* log)
        : FXWindow(parent, 0), name(std::move(name)), log(log) {
        setTarget(document);
        setSelector(0);
    }
    int32_t onRefresh(FXObject* sender, FXSelector selector, void* argument) {
        log->push_back(name + ":" + std::to_string(FXSELTYPE(selector)) + ":" +
                       std::to_string(reinterpret_cast<uintptr_t>(argument)));
        EXPECT_EQ(FXSELID(selector), FXQDocument::ID_REFRESH);
        EXPECT_NE(dynamic_cast<FXQDocument*>(sender), nullptr);
        if (hook) {
            hook();
        }
        return 1;
    }
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::function<void()> hook;
};

const FXMapEntry ViewWindowMap[] = {
    FXMAPFUNC(SEL_CHANGED, FXQDocument::ID_REFRESH, ViewWindow::onRefresh),
};
FXIMPLEMENT(ViewWindow, FXWindow, ViewWindowMap, ARRAYNUMBER(ViewWindowMap))

void* Data(uintptr_t value) {
    return reinterpret_cast<void*>(value);
}

TEST(FXQDocument, AWindowTargetingTheDocumentRegistersOnCreateAndLeavesOnDestroy) {
    QuelmarOnScreen screen;
    FXWindow* shell = screen.Shell();
    FXQDocument document;
    std::vector<std::string> log;
    auto* a = new ViewWindow(shell, &document, "a", &log);
    EXPECT_TRUE(document.getViews().empty());  // not created yet
    a->create();
    EXPECT_TRUE(document.hasView(a));
    // Registering once more keeps one entry, and the view hears each notification once.
    EXPECT_EQ(document.handle(a, FXSEL(SEL_CREATE, 0), nullptr), 0);
    EXPECT_EQ(document.getViews().size(), 1U);
    document.notifyViews(SEL_CHANGED, Data(7));
    EXPECT_EQ(log, (std::vector<std::string>{"a:38:7"}));
    // Destroying the window unregisters it; a later notification reaches nobody.
    a->destroy();
    EXPECT_TRUE(document.getViews().empty());
    log.clear();
    document.notifyViews(SEL_CHANGED, Data(8));
    EXPECT_TRUE(log.empty());
    delete a;
}

TEST(FXQDocument, BothHandlersAnswerZeroSoTheSenderKeepsItsDefaultHandling) {
    QuelmarOnScreen screen;
    FXWindow* shell = screen.Shell();
    FXQDocument document;
    std::vector<std::string> log;
    ViewWindow view(shell, nullptr, "v", &log);
    EXPECT_EQ(document.handle(&view, FXSEL(SEL_CREATE, 0), nullptr), 0);
    EXPECT_EQ(document.handle(&view, FXSEL(SEL_DESTROY, 0), nullptr), 0);
    // Unregistering what is not registered is harmless too.
    EXPECT_EQ(document.handle(&view, FXSEL(SEL_DESTROY, 0), nullptr), 0);
    EXPECT_TRUE(document.getViews().empty());
    // Made by its class's manufacture function, as the class factory does.
    const FXMetaClass* meta = FXMetaClass::getMetaClassFromName("FXQDocument");
    ASSERT_NE(meta, nullptr);
    FXObject* made = meta->makeInstance();
    EXPECT_NE(dynamic_cast<FXQDocument*>(made), nullptr);
    delete made;
}

TEST(FXQDocument, HandlersThatAddAndDeleteViewsDoNotDisturbTheWalk) {
    QuelmarOnScreen screen;
    FXWindow* shell = screen.Shell();
    FXQDocument document;
    std::vector<std::string> log;
    std::vector<ViewWindow*> views;
    for (const char* name : {"a", "b", "c"}) {
        views.push_back(new ViewWindow(shell, &document, name, &log));
        views.back()->create();
    }
    // Whoever is called first deletes the two others (one destroyed first, one only
    // deleted, so that it never unregisters) and registers a new view.
    ViewWindow* late = new ViewWindow(shell, &document, "late", &log);
    bool done = false;
    for (ViewWindow* view : views) {
        view->hook = [&, view] {
            if (done) {
                return;
            }
            done = true;
            std::vector<ViewWindow*> others;
            for (ViewWindow* other : views) {
                if (other != view) {
                    others.push_back(other);
                }
            }
            others[0]->destroy();
            delete others[0];
            delete others[1];
            late->create();
            views = {view};
        };
    }
    document.notifyViews(SEL_CHANGED, Data(1));
    ASSERT_EQ(log.size(), 1U);
    // The next walk reaches the survivor and the late view, nothing that is gone.
    log.clear();
    document.notifyViews(SEL_CHANGED, Data(2));
    EXPECT_EQ(log.size(), 2U);
    EXPECT_EQ(document.getViews().size(), 2U);
    delete views[0];
    delete late;
}

}  // namespace CORVALEN_UNIT
}  // namespace
