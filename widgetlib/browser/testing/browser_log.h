// A recorder of the messages a browser sends: registered as a view (it sends the browser
// SEL_CREATE) or set as the browser's target, it writes one line per message:
//     "<name> <type> <path>"   an item's message (SELECTED, DESELECTED, DELETED, INSERTED, or
//                              CHANGED to the target), with the sandbox path (less `strip`)
//                              or "null"
//     "<name> CHANGED 0x<flags>" a view's SEL_CHANGED with its refresh flags
// A hook runs after each line (tests add or destroy views from it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/core/fx_object.h"

class FXQBrowser;

namespace WidgetlibTesting {

class BrowserLog : public FXObject {
    FXDECLARE(BrowserLog)
public:
    BrowserLog() = default;
    BrowserLog(std::string name, std::vector<std::string>* lines);

    // Registers with the browser as a view.
    void watch(FXQBrowser& browser);
    // Sends SEL_DESTROY to the browser.
    void unwatch(FXQBrowser& browser);

    int32_t onMessage(FXObject* sender, FXSelector selector, void* argument);

    std::string name;
    std::vector<std::string>* lines = nullptr;
    std::function<void(const std::string& line)> hook;
    // Removed from the front of every path (a test's sandbox directory).
    std::string strip;
    // The message id a target gets (views get 60).
    static constexpr uint32_t kTargetId = 5;
};

}  // namespace WidgetlibTesting
