/*
 * Translates symbolic message names to catalog numbers by bisecting one constant table. The
 * table's byte order has to agree with the strcmp order used by the search, because an entry out
 * of order could be missed. Callers can also walk the same table by index, from 0 up to its count.
 */
#include "common/util/message_names.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Common {
namespace {

struct MessageName {
    const char* name;
    int number;
};

// Sorted in ascending byte order for the bisection below.
constexpr MessageName kMessageNames[] = {
    {"TEXT_MENU_ABOUT", 0},
    {"TEXT_MENU_CONTENTS", 1},
    {"TEXT_MENU_EXIT", 2},
    {"TEXT_MENU_HELP", 3},
    {"TEXT_MENU_OPTIONS", 4},
    {"TEXT_MENU_SETTINGS", 5},
    {"TEXT_MENU_STATUSBAR", 6},
    {"TEXT_MENU_TOOLS", 7},
    {"TEXT_MENU_VIEW", 9},
    {"TEXT_SHELL_CHOOSE_ADDDISK", 10},
    {"TEXT_SHELL_CHOOSE_ADDDISK_DESC", 11},
    {"TEXT_SHELL_CHOOSE_ADDDISK_HELP", 12},
    {"TEXT_SHELL_CHOOSE_CLONE", 13},
    {"TEXT_SHELL_CHOOSE_CLONE_DESC", 14},
    {"TEXT_SHELL_CHOOSE_CLONE_HELP", 15},
    {"TEXT_SHELL_GROUP_DEPLOYMENT", 16},
    {"TEXT_SHELL_MENU_OPERATIONS", 17},
    {"TEXT_SHELL_TASKBAR", 18},
    {"TEXT_SHELL_TASKBAR_HELP", 19},
    {"TEXT_SHELL_TASKBAR_OPERATIONS", 20},
    {"TEXT_SHELL_TASKBAR_TOOLS", 21},
    {"TEXT_SHELL_TOOLBAR_HELP", 22},
    {"TEXT_SHELL_TOOLBAR_OPERATIONS", 23},
    {"TEXT_SHELL_TOOLBAR_TOOLS", 24},
    {"TEXT_SHELL_VERB_CREATE_RESCUE", 25},
    {"TEXT_SHELL_VERB_CREATE_RESCUE_DESC", 26},
    {"TEXT_SHELL_VERB_CREATE_RESCUE_HELP", 27},
    {"TEXT_SHELL_VERB_START", 28},
    {"TEXT_SHELL_VERB_SUPPORT", 29},
    {"TEXT_SHELL_VERB_USERMANUAL", 30},
    {"TEXT_SHELL_VIEW_ADVANCED_GROUP", 31},
    {"TEXT_SHELL_VIEW_MAIN_GROUP", 32},
    {"TEXT_SHELL_VIEW_MYCOMPUTER_GROUP", 33},
    {"TEXT_SHELL_VIEW_TOOLS_GROUP", 34},
};

bool ByteLess(const char* a, const char* b) {
    return std::strcmp(a, b) < 0;
}

}  // namespace

int message_number_by_name(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    const auto* end = std::end(kMessageNames);
    // Finds the first entry not below the key. That need not be a match: for "TEXT_MENU_EXI" it is
    // "TEXT_MENU_EXIT", and for "ZZZ" it is end, so the test that follows checks for end before it
    // compares the full name.
    const auto* found = std::lower_bound(
        std::begin(kMessageNames), end, name,
        [](const MessageName& entry, const char* key) { return ByteLess(entry.name, key); });
    if (found == end || std::strcmp(found->name, name) != 0) {
        return -1;
    }
    return found->number;
}

int message_name_count() {
    return static_cast<int>(std::size(kMessageNames));
}

// The index is a table position, not a message number: no entry has number 8, so index 8 gives
// "TEXT_MENU_VIEW" with number 9. An index out of range leaves *number untouched, and number may
// be null.
const char* message_name_at(int index, int* number) {
    if (index < 0 || index >= message_name_count()) {
        return nullptr;
    }
    if (number != nullptr) {
        *number = kMessageNames[index].number;
    }
    return kMessageNames[index].name;
}

}  // namespace Common
