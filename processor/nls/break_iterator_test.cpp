#include "processor/nls/break_iterator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

std::vector<int32_t> Walk(int32_t kind, const char16_t* text) {
    std::unique_ptr<BreakIterator> it(BreakIterator::Create(kind));
    EXPECT_NE(it, nullptr);
    std::vector<int32_t> positions;
    if (it == nullptr) {
        return positions;
    }
    it->SetText(text);
    for (int guard = 0; it->IsValid() && guard < 1000; ++guard, it->Next()) {
        positions.push_back(it->GetPosition());
    }
    EXPECT_FALSE(it->IsValid());
    return positions;
}

TEST(BreakIteratorTest, Walks) {
    EXPECT_EQ(Walk(BreakIterator::kPath, u"a/bc/d"), (std::vector<int32_t>{0, 1, 4, 6}));
    EXPECT_EQ(Walk(BreakIterator::kPath, u"a\\b/c"), (std::vector<int32_t>{0, 3, 5}));
    EXPECT_EQ(Walk(BreakIterator::kPath, u"//"), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Walk(BreakIterator::kPath, u""), (std::vector<int32_t>{}));
    EXPECT_EQ(Walk(BreakIterator::kWord, u"one two"), (std::vector<int32_t>{0, 3, 4, 7}));
    EXPECT_EQ(Walk(BreakIterator::kLine, u"one two"), (std::vector<int32_t>{0, 4, 7}));
    EXPECT_EQ(Walk(BreakIterator::kWord, u""), (std::vector<int32_t>{0}));
}

TEST(BreakIteratorTest, PreviousAndKinds) {
    std::unique_ptr<BreakIterator> path(BreakIterator::Create(BreakIterator::kPath));
    path->SetText(u"a/bc/d");
    path->Next();
    path->Next();
    path->Previous();
    EXPECT_EQ(path->GetPosition(), 4);

    std::unique_ptr<BreakIterator> words(BreakIterator::Create(BreakIterator::kWord));
    words->SetText(u"one two");
    words->Next();
    words->Next();
    words->Previous();
    EXPECT_EQ(words->GetPosition(), 3);
    // A new text starts a new walk; the iterator does not depend on the caller's string.
    {
        icu::UnicodeString temporary(u"x");
        words->SetText(temporary);
    }
    EXPECT_EQ(words->GetPosition(), 0);
    words->Next();
    EXPECT_EQ(words->GetPosition(), 1);

    EXPECT_EQ(BreakIterator::Create(3), nullptr);
    EXPECT_EQ(BreakIterator::Create(-1), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
