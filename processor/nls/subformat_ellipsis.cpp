// The ellipsis and path-ellipsis subformats: texts and paths shortened to a width.
#include <unicode/utf16.h>

#include <memory>
#include <vector>

#include "processor/nls/break_iterator.h"
#include "processor/nls/subformats.h"
#include "processor/nls/variant_convert.h"

namespace Processor {
namespace {

constexpr int32_t kEllipsisLength = 3;
constexpr size_t kMaxSeparators = 10;

icu::UnicodeString ArgumentText(const Variant& argument) {
    try {
        return ConvertToString(argument);
    } catch (const Common::Error&) {
        // A value without a text form shortens to nothing.
        return icu::UnicodeString();
    }
}

// The first `count` code units, one less when that would split a surrogate pair.
icu::UnicodeString Head(const icu::UnicodeString& text, int32_t count) {
    if (count > 0 && count < text.length() && U16_IS_LEAD(text.charAt(count - 1))) {
        --count;
    }
    return icu::UnicodeString(text, 0, count);
}

}  // namespace

SubformatEllipsis::SubformatEllipsis() = default;
SubformatEllipsis::~SubformatEllipsis() = default;

int32_t SubformatEllipsis::Format(const Variant& argument, icu::UnicodeString& out,
                                  const Segments& segments) {
    const int32_t width = SegmentNumber(segments[3]);
    const icu::UnicodeString text = ArgumentText(argument);
    if (width <= kEllipsisLength || text.length() <= width) {
        out.append(text);
        return out.length();
    }
    const int32_t budget = width - kEllipsisLength;
    int32_t cut = 0;
    if (!words_tried_) {
        words_.reset(BreakIterator::Create(BreakIterator::kWord));
        words_tried_ = true;
    }
    if (words_ != nullptr) {
        words_->SetText(text);
        for (; words_->IsValid() && words_->GetPosition() <= budget; words_->Next()) {
            cut = words_->GetPosition();
        }
    }
    // Without a word boundary that fits (or without a word iterator) the text is cut at the
    // budget.
    icu::UnicodeString shortened = cut > 0 ? icu::UnicodeString(text, 0, cut) : Head(text, budget);
    shortened.append(u"...");
    out.append(shortened);
    return out.length();
}

int32_t SubformatPathEllipsis::Format(const Variant& argument, icu::UnicodeString& out,
                                      const Segments& segments) {
    const int32_t width = SegmentNumber(segments[3]);
    const icu::UnicodeString text = ArgumentText(argument);
    std::vector<int32_t> separators;
    for (int32_t i = 0; i < text.length() && separators.size() < kMaxSeparators; ++i) {
        if (text.charAt(i) == u'\\' || text.charAt(i) == u'/') {
            separators.push_back(i);
        }
    }
    const auto k = static_cast<int32_t>(separators.size());
    // A path that fits is not shortened (the shortened form could even be longer).
    if (k <= 2 || text.length() <= width) {
        out.append(text);
        return out.length();
    }
    int32_t tailStart = k == 3 ? k - 1 : k - 2;
    icu::UnicodeString candidate;
    // Tries the heads up to separator `from`, `from` - 1, ... 0 before the tail; true when one
    // fits. `candidate` keeps the last one tried.
    auto tryHeads = [&](int32_t from) {
        const icu::UnicodeString tail(text, separators[static_cast<size_t>(tailStart)]);
        for (int32_t j = from; j >= 0; --j) {
            candidate = icu::UnicodeString(text, 0, separators[static_cast<size_t>(j)] + 1);
            candidate.append(u"...").append(tail);
            if (candidate.length() <= width) {
                return true;
            }
        }
        return false;
    };
    if (!tryHeads(tailStart - 1) && tailStart == k - 2) {
        // Keep only the last component.
        tailStart = k - 1;
        tryHeads(k - 2);
    }
    out.append(candidate);
    return out.length();
}

}  // namespace Processor
