// The doubly linked lists of the layer (computers, a computer's disks, a disk's holders): each
// element carries its own next and previous links, the list its first and last element. These
// put an element into such a list and take it out.
#pragma once

namespace da_list {

// Links the element behind after (at the front for null).
template <typename T, T* T::*Next, T* T::*Prev>
void link_after(T*& first, T*& last, T* element, T* after) {
    T* next = after != nullptr ? after->*Next : first;
    element->*Prev = after;
    element->*Next = next;
    (after != nullptr ? after->*Next : first) = element;
    (next != nullptr ? next->*Prev : last) = element;
}

// Unlinks an element of the list and clears its links.
template <typename T, T* T::*Next, T* T::*Prev>
void unlink(T*& first, T*& last, T* element) {
    (element->*Prev != nullptr ? element->*Prev->*Next : first) = element->*Next;
    (element->*Next != nullptr ? element->*Next->*Prev : last) = element->*Prev;
    element->*Next = element->*Prev = nullptr;
}

}  // namespace da_list
