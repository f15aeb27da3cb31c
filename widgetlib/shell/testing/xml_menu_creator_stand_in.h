// A stand-in for the XML menu creator (built later): it fills nothing and records what it was
// given.
#pragma once

#include <string>
#include <vector>

class FXQShellWindow;
class FXWindow;

namespace ShellTesting {

// What the menu creator was given: the destination, the window and the section's name.
struct MenuCreation {
    FXWindow* destination;
    FXQShellWindow* window;
    std::string section;
};
std::vector<MenuCreation>& menuCreations();

}  // namespace ShellTesting
