#include "processor/nls/message_format.h"

#include <unicode/locid.h>

#include <string>
#include <vector>

#include "processor/nls/error_format.h"
#include "processor/nls/subformats.h"
#include "processor/thread/tls_ref.h"

namespace Processor {
namespace {

// Deeper nesting of arguments than this is read as literal braces: a pattern of many "{" must
// not exhaust the stack.
constexpr int kMaxNesting = 32;

}  // namespace

MessageFormat* MessageFormat::Create() {
    return new MessageFormatImpl();
}

MessageFormatImpl::MessageFormatImpl() {
    registry_[u"number"] = std::make_unique<SubformatNumber>();
    registry_[u"date"] = std::make_unique<SubformatDate>(kDateOnly);
    registry_[u"time"] = std::make_unique<SubformatDate>(kTimeOnly);
    registry_[u"date_time"] = std::make_unique<SubformatDate>(kDateAndTime);
    registry_[u"choice"] = std::make_unique<SubformatChoice>();
    registry_[u"concord"] = std::make_unique<SubformatConcord>();
    registry_[u"error"] = std::make_unique<SubformatError>();
    registry_[u"size"] = std::make_unique<SubformatSize>();
    registry_[u"ellipsis"] = std::make_unique<SubformatEllipsis>();
    registry_[u"path_ellipsis"] = std::make_unique<SubformatPathEllipsis>();
}

MessageFormatImpl::~MessageFormatImpl() = default;

int32_t MessageFormatImpl::Format(icu::UnicodeString& out, const icu::UnicodeString& pattern,
                                  const Variant* arguments, uint32_t count) {
    int32_t position = 0;
    Parse(pattern, position, arguments, count, out, 0);
    return out.length();
}

int32_t MessageFormatImpl::FormatToBuffer(char16_t* buffer, int32_t capacity,
                                          const char16_t* pattern, int32_t length,
                                          const Variant* arguments, uint32_t count) {
    icu::UnicodeString out;
    Format(out, icu::UnicodeString(pattern, length), arguments, count);
    UErrorCode status = U_ZERO_ERROR;
    return out.extract(buffer, capacity, status);
}

void MessageFormatImpl::Parse(const icu::UnicodeString& pattern, int32_t& position,
                              const Variant* arguments, uint32_t count, icu::UnicodeString& out,
                              int depth) {
    const int32_t start = position;
    Segments segments;
    int i = 0;
    bool inArgument = false;
    bool quoted = false;
    for (; position < pattern.length(); ++position) {
        const char16_t c = pattern.charAt(position);
        if (c == kPatternQuote) {
            quoted = !quoted;
            // Inside an argument the subformat sees the quoting too.
            if (i != 0) {
                segments[i].append(c);
            }
        } else if (quoted) {  // NOLINT(bugprone-branch-clone): the cases are tested in order
            segments[i].append(c);
        } else if (c == u'{') {
            if (!inArgument) {
                i = 1;
                inArgument = true;
            } else if (depth < kMaxNesting) {
                // A nested argument: its finished text becomes part of this argument's segment.
                icu::UnicodeString nested;
                Parse(pattern, position, arguments, count, nested, depth + 1);
                segments[i].append(nested);
                quoted = false;
            } else {
                segments[i].append(c);
            }
        } else if (c == u'}') {
            if (!inArgument) {
                segments[0].append(c);
            } else {
                FormatArgument(segments, i + 1, arguments, count, out);
                if (start != 0) {
                    return;
                }
                for (int k = 0; k <= i; ++k) {
                    segments[k].remove();
                }
                i = 0;
                inArgument = false;
                quoted = false;
            }
        } else if (c == u',' && inArgument) {
            if (i < kSegmentCount - 1) {
                ++i;
            }
        } else {
            segments[i].append(c);
        }
    }
    out.append(segments[i]);
}

void MessageFormatImpl::FormatArgument(Segments& segments, int used, const Variant* arguments,
                                       uint32_t count, icu::UnicodeString& out) {
    out.append(segments[0]);
    const int32_t number = SegmentNumber(segments[1]);
    if (number < 0 || static_cast<uint32_t>(number) >= count || arguments == nullptr) {
        out.append(u'{').append(segments[1]).append(u'}');
        return;
    }
    const Variant& argument = arguments[number];
    if (used <= 2) {
        if (simple_ == nullptr) {
            simple_ = std::make_unique<SubformatSimple>();
        }
        simple_->Format(argument, out, segments);
        return;
    }
    icu::UnicodeString name(segments[2]);
    name.trim();
    auto it = registry_.find(name);
    if (it != registry_.end()) {
        it->second->Format(argument, out, segments);
    }
}

namespace {

// The message formats of one thread. A format serves one call at a time; a call made while
// another is formatting (a subformat that formats a message itself) takes a second one. The
// formats are dropped when ICU's default locale changes, so their number formats always follow
// it.
class FormatPool {
public:
    static FormatPool* Create() { return new FormatPool(); }

    std::unique_ptr<MessageFormatImpl> Take() {
        const char* locale = icu::Locale::getDefault().getName();
        if (locale_ != locale) {
            free_.clear();
            locale_ = locale;
        }
        if (free_.empty()) {
            return std::make_unique<MessageFormatImpl>();
        }
        std::unique_ptr<MessageFormatImpl> format = std::move(free_.back());
        free_.pop_back();
        return format;
    }
    // Drops the kept formats; the next call makes a fresh one.
    void Clear() { free_.clear(); }

    void Give(std::unique_ptr<MessageFormatImpl> format) {
        if (free_.size() < kKept && locale_ == icu::Locale::getDefault().getName()) {
            free_.push_back(std::move(format));
        }
    }

private:
    static constexpr size_t kKept = 4;

    std::vector<std::unique_ptr<MessageFormatImpl>> free_;
    std::string locale_;
};

TlsRef<FormatPool>& Pools() {
    static TlsRef<FormatPool> pools(&FormatPool::Create);
    return pools;
}

// A format of this thread's pool for the length of one call.
class Lease {
public:
    Lease() : pool_(Pools().Get()) {
        format_ = pool_ != nullptr ? pool_->Take() : std::make_unique<MessageFormatImpl>();
    }
    ~Lease() {
        if (pool_ != nullptr) {
            pool_->Give(std::move(format_));
        }
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    MessageFormatImpl& operator*() { return *format_; }

private:
    FormatPool* pool_;
    std::unique_ptr<MessageFormatImpl> format_;
};

}  // namespace

void AttachThreadFormats() {
    // One lease made and given back leaves a ready format (with its number formats) in the
    // thread's pool.
    Lease format;
    (void)format;
}

void ReleaseThreadFormats() {
    if (FormatPool* pool = Pools().Get(); pool != nullptr) {
        pool->Clear();
    }
}

String FormatMessage(const String& pattern, const Variant* arguments, uint32_t count) {
    String out;
    Lease format;
    (*format).Format(out, pattern, arguments, count);
    return out;
}

String FormatMessage(const String& pattern, const Variant& argument) {
    return FormatMessage(pattern, &argument, 1);
}

String FormatMessage(const String& pattern, const Variant& first, const Variant& second) {
    const Variant arguments[] = {first, second};
    return FormatMessage(pattern, arguments, 2);
}

}  // namespace Processor
