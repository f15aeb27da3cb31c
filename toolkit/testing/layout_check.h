// What a user sees of a laid-out window tree, checked without a picture: the shown children of
// every window lie inside it and apart from each other, and every label's text and icon (or a
// check or radio button's indicator) lie inside the label and apart from each other. Each fault
// is one line naming the windows by class and caption, for the test's report.
//
//     EXPECT_EQ(ToolkitTesting::LayoutFaults(dialog), std::vector<std::string>());
#pragma once

#include <string>
#include <vector>

class FXWindow;

namespace ToolkitTesting {

// The faults of the shown windows under `top` (itself included); shells under it are checked
// as trees of their own, not against their owner. The children of a scroll area's content may
// reach past the area (they are scrolled), and MDI children may overlap.
std::vector<std::string> LayoutFaults(FXWindow* top);

// The window's class, caption (for a label) and place in its parent, as a fault names it.
std::string Describe(FXWindow* window);

}  // namespace ToolkitTesting
