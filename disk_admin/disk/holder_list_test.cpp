// A disk's holder list: whatever put holders in or took them out, the holders' own links say
// what the list holds, front to back and back to front, and a holder out of the list has none.
#include "disk_admin/disk/holder_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "disk_admin/holder/holder.h"

namespace {
namespace CORVALEN_UNIT {

enum class Op { kAppend, kPrepend, kInsertAfter, kInsertSorted, kUnlink };
constexpr int kNone = -1;

struct Step {
    Op op;
    int element;        // index into the holders
    int after = kNone;  // for kInsertAfter: index, or kNone for the front
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<uint64_t> starts;  // what the list holds afterwards, in order
};

const Case kCases[] = {
    {"append and prepend", {{Op::kAppend, 1}, {Op::kAppend, 2}, {Op::kPrepend, 0}}, {10, 20, 30}},
    {"insert behind the first and the last",
     {{Op::kAppend, 0},
      {Op::kAppend, 2},
      {Op::kInsertAfter, 1, 0},
      {Op::kInsertAfter, 3, 2},
      {Op::kInsertAfter, 4, kNone}},
     {50, 10, 20, 30, 40}},
    {"sorted insert",
     {{Op::kInsertSorted, 2},
      {Op::kInsertSorted, 0},
      {Op::kInsertSorted, 4},
      {Op::kInsertSorted, 1},
      {Op::kInsertSorted, 3}},
     {10, 20, 30, 40, 50}},
    {"unlink the first, a middle one and the last",
     {{Op::kAppend, 0},
      {Op::kAppend, 1},
      {Op::kAppend, 2},
      {Op::kAppend, 3},
      {Op::kAppend, 4},
      {Op::kUnlink, 0},
      {Op::kUnlink, 2},
      {Op::kUnlink, 4}},
     {20, 40}},
    {"unlink the only one, then insert again",
     {{Op::kAppend, 0}, {Op::kUnlink, 0}, {Op::kAppend, 1}, {Op::kInsertAfter, 0, 1}},
     {20, 10}},
    {"unlinking what the list does not hold",
     {{Op::kAppend, 0}, {Op::kAppend, 1}, {Op::kUnlink, 3}},
     {10, 20}},
};

TEST(HolderList, TheHoldersLinksFollowTheList) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::array<holder, 5> holders;
        for (size_t i = 0; i < holders.size(); ++i)
            holders[i].set_start(10 * (i + 1));
        holder_list list;
        for (const Step& step : c.steps) {
            holder* element = &holders[step.element];
            switch (step.op) {
                case Op::kAppend:
                    list.append(element);
                    break;
                case Op::kPrepend:
                    list.prepend(element);
                    break;
                case Op::kInsertAfter:
                    list.insert_after(element,
                                      step.after == kNone ? nullptr : &holders[step.after]);
                    break;
                case Op::kInsertSorted:
                    list.insert_sorted(element);
                    break;
                case Op::kUnlink:
                    list.unlink(element);
                    break;
            }
        }

        std::vector<uint64_t> forward;
        for (holder* h = list.first(); h != nullptr; h = h->next_holder)
            forward.push_back(h->start());
        EXPECT_EQ(forward, c.starts);
        std::vector<uint64_t> backward;
        for (holder* h = list.last(); h != nullptr; h = h->prev_holder)
            backward.insert(backward.begin(), h->start());
        EXPECT_EQ(backward, c.starts);
        EXPECT_EQ(list.count(), c.starts.size());
        for (uint32_t n = 1; n <= c.starts.size(); ++n)
            EXPECT_EQ(list.nth(n)->start(), c.starts[n - 1]) << n;
        EXPECT_EQ(list.nth(c.starts.size() + 1), nullptr);
        EXPECT_EQ(list.first_element(), list.first());
        for (holder& h : holders) {
            if (!list.contains(&h)) {
                EXPECT_EQ(h.next_holder, nullptr) << h.start();
                EXPECT_EQ(h.prev_holder, nullptr) << h.start();
            }
        }
        while (holder* h = list.first())
            list.unlink(h);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
