/*
 * Turns browser messages into text lines that a test can compare. The message map sends the item
 * and change messages to one handler, which formats a line, appends it to a list owned elsewhere
 * and then calls the hook. That list is borrowed, so it must stay alive while messages arrive.
 */
#include "widgetlib/browser/testing/browser_log.h"

#include <cstdio>

#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/testing/sandbox_browser.h"

namespace WidgetlibTesting {

namespace {

const FXMapEntry BrowserLogMap[] = {
    FXMAPTYPES(SEL_CHANGED, SEL_DELETED, BrowserLog::onMessage),
};

const char* typeName(uint32_t type) {
    switch (type) {
        case SEL_CHANGED:
            return "CHANGED";
        case SEL_DESELECTED:
            return "DESELECTED";
        case SEL_SELECTED:
            return "SELECTED";
        case SEL_INSERTED:
            return "INSERTED";
        case SEL_DELETED:
            return "DELETED";
        default:
            return "OTHER";
    }
}

}  // namespace

FXIMPLEMENT(BrowserLog, FXObject, BrowserLogMap, ARRAYNUMBER(BrowserLogMap))

BrowserLog::BrowserLog(std::string name, std::vector<std::string>* lines)
    : name(std::move(name)), lines(lines) {}

void BrowserLog::watch(FXQBrowser& browser) {
    (void)browser.handle(this, FXSEL(SEL_CREATE, 0), nullptr);
}

void BrowserLog::unwatch(FXQBrowser& browser) {
    (void)browser.handle(this, FXSEL(SEL_DESTROY, 0), nullptr);
}

int32_t BrowserLog::onMessage(FXObject*, FXSelector selector, void* argument) {
    const uint32_t type = FXSELTYPE(selector);
    std::string line = name + " " + typeName(type) + " ";
    // The argument's meaning depends on the id: with ID_REFRESH it is a set of flags packed into
    // the pointer, otherwise an item, so it must not be used as one before this test.
    if (type == SEL_CHANGED && FXSELID(selector) == FXQDocument::ID_REFRESH) {
        char flags[16];
        std::snprintf(flags, sizeof(flags), "0x%x",
                      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument)));
        line += flags;
    } else if (argument == nullptr) {
        line += "null";
    } else {
        std::string path = PathOf(static_cast<const FXQBrowserItem*>(argument));
        // With strip "/tmp/x", the path "/tmp/x/a" is logged as "/a".
        if (!strip.empty() && path.compare(0, strip.size(), strip) == 0) {
            path.erase(0, strip.size());
        }
        line += path;
    }
    if (lines != nullptr) {
        lines->push_back(line);
    }
    if (hook) {
        hook(line);
    }
    return 1;
}

}  // namespace WidgetlibTesting
