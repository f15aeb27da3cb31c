#include "disk_admin/holder/holder.h"

holder::~holder() = default;

bool holder_list::contains(const holder* element) const {
    for (const holder* h = first_; h != nullptr; h = h->next_holder) {
        if (h == element)
            return true;
    }
    return false;
}

void holder_list::append(holder* element) {
    element->prev_holder = last_;
    element->next_holder = nullptr;
    (last_ != nullptr ? last_->next_holder : first_) = element;
    last_ = element;
}

void holder_list::unlink(holder* element) {
    if (element == nullptr || !contains(element))
        return;
    (element->prev_holder != nullptr ? element->prev_holder->next_holder : first_) =
        element->next_holder;
    (element->next_holder != nullptr ? element->next_holder->prev_holder : last_) =
        element->prev_holder;
    element->next_holder = element->prev_holder = nullptr;
}

void holder_list::delete_all() {
    while (holder* element = last_) {
        last_ = element->prev_holder;
        (last_ != nullptr ? last_->next_holder : first_) = nullptr;
        element->next_holder = element->prev_holder = nullptr;
        delete element;
    }
}
