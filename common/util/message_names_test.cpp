/*
 * Runs one table of names through message_number_by_name and compares each result with the
 * expected catalog number, covering hits from the first to the last entry as well as names that
 * must give -1.
 */
#include "common/util/message_names.h"

#include <gtest/gtest.h>

namespace {
namespace CORVALEN_UNIT {

TEST(MessageNames, LookupFollowsTheNameTable) {
    const struct {
        const char* name;
        int number;
    } cases[] = {
        {"TEXT_MENU_ABOUT", 0},
        {"TEXT_MENU_EXIT", 2},
        {"TEXT_MENU_TOOLS", 7},
        {"TEXT_MENU_VIEW", 9},  // no name for message 8
        {"TEXT_SHELL_CHOOSE_ADDDISK", 10},
        {"TEXT_SHELL_CHOOSE_ADDDISK_HELP", 12},
        {"TEXT_SHELL_CHOOSE_CLONE", 13},
        {"TEXT_SHELL_GROUP_DEPLOYMENT", 16},
        {"TEXT_SHELL_TASKBAR", 18},
        {"TEXT_SHELL_TASKBAR_TOOLS", 21},
        {"TEXT_SHELL_VERB_CREATE_RESCUE_HELP", 27},
        {"TEXT_SHELL_VIEW_TOOLS_GROUP", 34},
        // Prefixes, extensions, other case and unknown names.
        {"TEXT_MENU", -1},
        {"TEXT_MENU_EXI", -1},
        {"TEXT_MENU_EXIT_", -1},
        {"text_menu_exit", -1},
        {"TEXT_SHELL_TASKBA", -1},
        {"", -1},
        {"ZZZ", -1},
        {nullptr, -1},
    };
    // Rows are checked with EXPECT_EQ, so one mismatch does not hide later ones; the name looked
    // up is printed with it.
    for (const auto& c : cases) {
        EXPECT_EQ(Common::message_number_by_name(c.name), c.number) << (c.name ? c.name : "(null)");
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
