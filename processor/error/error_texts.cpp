#include "processor/error/error_texts.h"

#include "common/util/code_halves.h"
#include "processor/nls/catalog_text.h"
#include "processor/nls/message_format.h"
#include "processor/variant/variant.h"

namespace Processor {
namespace {

constexpr uint32_t kMsgQuitOrIgnore = 274;
constexpr uint32_t kMsgErrorOccurred = 275;
constexpr uint32_t kMsgInternalErrorWith = 718;
constexpr uint32_t kMsgInternalError = 720;
constexpr uint32_t kMsgCompletedWithErrors = 742;
constexpr uint32_t kNoRecordResult = 0x10000;

// Categories of errors that only wrap their cause.
bool IsWrapper(uint32_t code) {
    const uint32_t category = Common::high_word(code);
    return category == 0x000e || category == 0x0012;
}

String Catalog(uint32_t number) {
    return String(CatalogText(number));
}

}  // namespace

uint32_t GetErrorTexts(const Common::Error& error, String& message, String& advice) {
    Common::Error record = error;
    while (record && IsWrapper(record.GetCode())) {
        record = record.GetCause();
    }
    if (!record) {
        message = Catalog(kMsgInternalError);
        return kNoRecordResult;
    }
    message = FormatMessage(String(u"{0,error,message}"), Variant(record));
    if (message.isEmpty()) {
        // "Internal error: {0} {1, choice, 0#|0<({2})}": the general text, then the code in
        // parentheses, so that no placeholder is left in the message.
        const Variant arguments[] = {
            Variant(Catalog(kMsgCompletedWithErrors)),
            Variant(record.GetCode()),
            Variant(FormatMessage(String(u"0x{0,number,hex}"), Variant(record.GetCode()))),
        };
        message = FormatMessage(Catalog(kMsgInternalErrorWith), arguments, 3);
    }
    if (const char16_t* wide = record.GetWideTextField("advice"); wide != nullptr) {
        advice = String(wide);
    } else if (const char* narrow = record.GetTextField("advice"); narrow != nullptr) {
        advice = icu::UnicodeString(narrow, -1, nullptr);
    }
    return record.GetCode();
}

bool AskOnError(const Common::Error& error, DaProcessor::Requester* requester) noexcept {
    if (requester == nullptr) {
        return false;
    }
    try {
        DaProcessor::Question question;
        question.code = error.GetCode();
        question.message = FormatMessage(String(u"{0,error,message}"), Variant(error));
        question.details = FormatMessage(String(u"{0}\n\n{1}"), Variant(error),
                                         Variant(Catalog(kMsgQuitOrIgnore)));
        question.options = kErrorQuestionOptions;
        question.caption = Catalog(kMsgErrorOccurred);
        return requester->Ask(question) != DaProcessor::Requester::kReplyStop;
    } catch (...) {
        return false;
    }
}

}  // namespace Processor
