#include "disk_admin/computer/computer_list.h"

#include <cstdlib>

#include "disk_admin/computer/da_computer.h"
#include "disk_admin/local/stale_partitions.h"

namespace {
da_computer* g_local = nullptr;
da_computer* g_emulated = nullptr;

// At exit every computer still in the list is destroyed, the last first.
void destroy_all_at_exit() {
    while (holder_owner* last = last_holder_owner())
        static_cast<da_computer*>(last)->destroy();
}

// Registered with the first computer rather than at start-up: exit handlers and the destruction
// of statics run in the reverse order of their registration, so the computers go before every
// static object that was built before the first of them (the device facade among them).
void ensure_exit_handler() {
    static const int registered = std::atexit(destroy_all_at_exit);
    (void)registered;
}

// A disk that kept stale partitions in the kernel marks the local computer's letters changed;
// false while there is no local computer.
bool mark_local_letters_changed() {
    if (g_local == nullptr)
        return false;
    g_local->set_letters_changed(true);
    return true;
}

}  // namespace

void register_computer(da_computer* computer) {
    if (computer == nullptr || computer->registered_)
        return;
    ensure_exit_handler();
    computer->link_last_owner();
    computer->registered_ = true;
    computer->set_life_tag(fdisk_object::kRegistered);
}

void unregister_computer(da_computer* computer) {
    if (computer == nullptr || !computer->registered_)
        return;
    computer->unlink_owner();
    computer->registered_ = false;
}

da_computer* da_first_computer() {
    return static_cast<da_computer*>(first_holder_owner());
}

da_computer* da_next_computer(const da_computer* computer, da_computer_predicate predicate) {
    da_computer* next = computer != nullptr ? computer->next_computer() : da_first_computer();
    while (next != nullptr && predicate != nullptr && !predicate(next))
        next = next->next_computer();
    return next;
}

da_computer* da_local_computer() {
    return g_local;
}

void set_local_computer_pointer(da_computer* computer) {
    g_local = computer;
    set_local_disk_owner(computer);
    (void)stale_partitions_slot().Set(&mark_local_letters_changed);
}

da_computer* da_emulated_computer() {
    return g_emulated;
}

void set_emulated_computer_pointer(da_computer* computer) {
    g_emulated = computer;
}

void forget_program_wide_pointers(const da_computer* computer) {
    if (g_local == computer) {
        g_local = nullptr;
        set_local_disk_owner(nullptr);
    }
    if (g_emulated == computer)
        g_emulated = nullptr;
}

void da_destroy_computers(da_computer_predicate predicate) {
    da_computer* computer = da_first_computer();
    while (computer != nullptr) {
        da_computer* next = computer->next_computer();
        if (predicate == nullptr || predicate(computer))
            computer->destroy();
        computer = next;
    }
}

da_computer* da_find_computer(uint32_t computer_id) {
    for (da_computer* c = da_first_computer(); c != nullptr; c = c->next_computer()) {
        if (c->computer_id() == computer_id)
            return c;
    }
    return nullptr;
}

da_computer* da_find_computer_by_identifier(uint64_t identifier, da_computer* computer) {
    return static_cast<da_computer*>(find_holder_owner(identifier, computer));
}

uint32_t da_computer_id(const da_computer* computer) {
    return computer != nullptr ? computer->computer_id() : 0;
}

void da_save_free_letters() {
    for (da_computer* c = da_first_computer(); c != nullptr; c = c->next_computer())
        c->set_free_letters_working(c->free_letters());
}

void da_restore_free_letters() {
    for (da_computer* c = da_first_computer(); c != nullptr; c = c->next_computer())
        c->set_free_letters(c->free_letters_working());
}

bool da_any_can_create() {
    for (da_computer* c = da_first_computer(); c != nullptr; c = c->next_computer()) {
        if (c->can_create_somewhere())
            return true;
    }
    return false;
}
