#include "disk_admin/holder/holder.h"

#include "disk_admin/util/linked_list.h"

holder::~holder() = default;

bool holder_list::contains(const holder* element) const {
    for (const holder* h = first_; h != nullptr; h = h->next_holder) {
        if (h == element)
            return true;
    }
    return false;
}

void holder_list::append(holder* element) {
    da_list::link_after<holder, &holder::next_holder, &holder::prev_holder>(first_, last_, element,
                                                                            last_);
}

void holder_list::unlink(holder* element) {
    if (element == nullptr || !contains(element))
        return;
    da_list::unlink<holder, &holder::next_holder, &holder::prev_holder>(first_, last_, element);
}

void holder_list::delete_all() {
    while (holder* element = last_) {
        da_list::unlink<holder, &holder::next_holder, &holder::prev_holder>(first_, last_, element);
        delete element;
    }
}
