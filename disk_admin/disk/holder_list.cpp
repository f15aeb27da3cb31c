#include "disk_admin/disk/holder_list.h"

#include "disk_admin/util/linked_list.h"

bool holder_list::contains(const listed_holder* element) const {
    for (const listed_holder* h = first_; h != nullptr; h = h->next_) {
        if (h == element)
            return true;
    }
    return false;
}

holder* holder_list::nth(uint32_t n) const {
    if (n == 0)
        return nullptr;
    listed_holder* h = first_;
    while (h != nullptr && --n != 0)
        h = h->next_;
    return h != nullptr ? h->self_ : nullptr;
}

uint32_t holder_list::count() const {
    uint32_t n = 0;
    for (const listed_holder* h = first_; h != nullptr; h = h->next_)
        ++n;
    return n;
}

void holder_list::append(listed_holder* element) {
    insert_after(element, last_);
}

void holder_list::prepend(listed_holder* element) {
    insert_after(element, nullptr);
}

void holder_list::insert_after(listed_holder* element, listed_holder* after) {
    da_list::link_after<listed_holder, &listed_holder::next_, &listed_holder::prev_>(
        first_, last_, element, after);
    // The holders' own links follow the list's.
    listed_holder* prev = element->prev_;
    listed_holder* next = element->next_;
    element->prev_holder = prev != nullptr ? prev->self_ : nullptr;
    element->next_holder = next != nullptr ? next->self_ : nullptr;
    if (prev != nullptr)
        prev->next_holder = element->self_;
    if (next != nullptr)
        next->prev_holder = element->self_;
}

void holder_list::insert_sorted(listed_holder* element) {
    listed_holder* after = last_;
    while (after != nullptr && after->start() > element->start())
        after = after->prev_;
    insert_after(element, after);
}

void holder_list::unlink(listed_holder* element) {
    if (element == nullptr || !contains(element))
        return;
    take_out(element);
}

void holder_list::delete_all() {
    while (listed_holder* element = last_) {
        take_out(element);
        delete element;
    }
}

void holder_list::take_out(listed_holder* element) {
    listed_holder* prev = element->prev_;
    listed_holder* next = element->next_;
    da_list::unlink<listed_holder, &listed_holder::next_, &listed_holder::prev_>(first_, last_,
                                                                                 element);
    if (prev != nullptr)
        prev->next_holder = next != nullptr ? next->self_ : nullptr;
    if (next != nullptr)
        next->prev_holder = prev != nullptr ? prev->self_ : nullptr;
    element->next_holder = element->prev_holder = nullptr;
}
