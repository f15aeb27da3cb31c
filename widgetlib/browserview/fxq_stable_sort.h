// The views' stable merge sort: `before (a, b)` says that a goes before b; elements neither of
// which goes before the other keep their order. Sound whatever the predicate answers: every
// element is taken exactly once. The same predicate over the same sequence always gives the
// same order, whatever the elements stand for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <class List, class Before>
void FXQStableMergeSort(List& list, Before before) {
    using Element = typename List::value_type;
    const size_t n = list.size();
    if (n < 2) {
        return;
    }
    std::vector<Element> a(list.begin(), list.end());
    std::vector<Element> b(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            size_t i = lo;
            size_t j = mid;
            size_t k = lo;
            while (i < mid && j < hi) {
                // The right one goes first only when it truly goes before the left one.
                b[k++] = before(a[j], a[i]) ? a[j++] : a[i++];
            }
            while (i < mid) {
                b[k++] = a[i++];
            }
            while (j < hi) {
                b[k++] = a[j++];
            }
        }
        a.swap(b);
    }
    std::copy(a.begin(), a.end(), list.begin());
}
