#include "disk_admin/computer/computer_list.h"

#include "disk_admin/computer/da_computer.h"
#include "disk_admin/util/linked_list.h"

namespace {
da_computer* g_first = nullptr;
da_computer* g_last = nullptr;
da_computer* g_local = nullptr;
}  // namespace

void register_computer(da_computer* computer) {
    if (computer == nullptr || computer->registered_)
        return;
    da_list::link_after<da_computer, &da_computer::next_computer_, &da_computer::prev_computer_>(
        g_first, g_last, computer, g_last);
    computer->registered_ = true;
}

void unregister_computer(da_computer* computer) {
    if (computer == nullptr || !computer->registered_)
        return;
    da_list::unlink<da_computer, &da_computer::next_computer_, &da_computer::prev_computer_>(
        g_first, g_last, computer);
    computer->registered_ = false;
}

da_computer* da_first_computer() {
    return g_first;
}

da_computer* da_next_computer(const da_computer* computer, da_computer_predicate predicate) {
    da_computer* next = computer != nullptr ? computer->next_computer() : g_first;
    while (next != nullptr && predicate != nullptr && !predicate(next))
        next = next->next_computer();
    return next;
}

da_computer* da_local_computer() {
    return g_local;
}

void set_local_computer_pointer(da_computer* computer) {
    g_local = computer;
}
