#include "processor/nls/break_iterator.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>

#include <memory>

#include "processor/string/string.h"

namespace Processor {
namespace {

class ICUBreakIterator final : public BreakIterator {
public:
    explicit ICUBreakIterator(icu::BreakIterator* iterator) : iterator_(iterator) {}

    void Previous() override {
        if (IsValid()) {
            position_ = iterator_->previous();
        }
    }
    void Next() override {
        if (IsValid()) {
            position_ = iterator_->next();
        }
    }
    bool IsValid() override {
        return iterator_ != nullptr && position_ != icu::BreakIterator::DONE;
    }
    void SetText(const icu::UnicodeString& text) override {
        // ICU keeps a reference to the text it walks: walk a copy of our own, so that the
        // caller's string may go away.
        text_ = text;
        iterator_->setText(text_);
        position_ = 0;
    }
    int32_t GetPosition() override { return position_; }

private:
    std::unique_ptr<icu::BreakIterator> iterator_;
    String text_;
    int32_t position_ = 0;
};

class PathBreakIterator final : public BreakIterator {
public:
    void Previous() override {}
    void Next() override {
        ++position_;
        while (position_ < text_.length() && text_.charAt(position_) != u'/') {
            ++position_;
        }
    }
    bool IsValid() override { return !text_.isEmpty() && position_ <= text_.length(); }
    void SetText(const icu::UnicodeString& text) override {
        text_ = text;
        position_ = 0;
    }
    int32_t GetPosition() override { return position_; }

private:
    String text_;
    int32_t position_ = 0;
};

BreakIterator* FromIcu(icu::BreakIterator* iterator, UErrorCode status) {
    if (U_FAILURE(status) || iterator == nullptr) {
        delete iterator;
        return nullptr;
    }
    return new ICUBreakIterator(iterator);
}

}  // namespace

BreakIterator* BreakIterator::Create(int32_t kind) {
    UErrorCode status = U_ZERO_ERROR;
    switch (kind) {
        case kLine: {
            icu::BreakIterator* it =
                icu::BreakIterator::createLineInstance(icu::Locale::getDefault(), status);
            return FromIcu(it, status);
        }
        case kWord: {
            icu::BreakIterator* it =
                icu::BreakIterator::createWordInstance(icu::Locale::getDefault(), status);
            return FromIcu(it, status);
        }
        case kPath:
            return new PathBreakIterator();
        default:
            return nullptr;
    }
}

}  // namespace Processor
