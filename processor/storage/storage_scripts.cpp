#include "processor/storage/storage_scripts.h"

#include <cstring>
#include <optional>

#include "processor/nls/converter.h"
#include "processor/storage/storage_identity.h"
#include "processor/trace/catalog_messages.h"
#include "processor/trace/trace.h"

namespace Processor {
namespace {

constexpr uint32_t kScriptCategory = 100;

String Widen(const std::string& name) {
    return String(icu::UnicodeString::fromUTF8(name));
}

String FromUString(const UString& text) {
    return String(text.data(), int32_t(text.size()));
}

UString ToUString(const icu::UnicodeString& text) {
    return UString(reinterpret_cast<const char16_t*>(text.getBuffer()), size_t(text.length()));
}

}  // namespace

int PairProcessor::Process(const XmlNode& element) {
    for (const auto& [name, value] : element.attributes) {
        const String text = FromUString(value);
        if (ProcessPair(name, text) == kScriptError) {
            const Variant arguments[] = {Variant(Widen(element.name)), Variant(Widen(name)),
                                         Variant(text)};
            Trace(1, kScriptCategory, 0,
                  String(u"Failed to process attribute {1} of tag {0} with value \"{2}\""),
                  arguments, 3);
            return kScriptError;
        }
    }
    for (const UString& piece : element.texts) {
        if (piece.empty()) {
            continue;
        }
        const String text = FromUString(piece);
        if (ProcessPair(std::string(), text) == kScriptError) {
            const Variant arguments[] = {Variant(Widen(element.name)), Variant(text)};
            Trace(1, kScriptCategory, 0, String(u"Failed to process text of tag {0}: \"{1}\""),
                  arguments, 2);
            return kScriptError;
        }
    }
    return kScriptNotTaken;
}

int PairProcessor::ProcessChildren(const XmlNode& element) {
    int result = kScriptNotTaken;
    for (const XmlNode* child : element) {
        result = Process(*child);
        if (result == kScriptError) {
            break;
        }
    }
    return result;
}

int PairProcessGUID::ProcessPair(const std::string& name, const String& value) {
    if (name != "process_guid") {
        return kScriptNotTaken;
    }
    set_process_guid_text(value);
    return kScriptTaken;
}

BaseScript::BaseScript(std::unique_ptr<Script> sub) {
    Add(std::move(sub));
}

BaseScript::BaseScript(std::vector<std::unique_ptr<Script>> subs) {
    for (auto& sub : subs) {
        Add(std::move(sub));
    }
}

void BaseScript::Add(std::unique_ptr<Script> sub) {
    if (sub == nullptr) {
        return;
    }
    if (auto* base = dynamic_cast<BaseScript*>(sub.get()); base != nullptr) {
        base->parent_ = this;
    }
    subs_.push_back(std::move(sub));
}

int BaseScript::Process(const XmlNode& element) {
    for (const auto& sub : subs_) {
        const int result = sub->Process(element);
        if (result == kScriptError) {
            const Variant argument(Widen(element.name));
            Trace(1, kScriptCategory, 0, String(u"Failed to parse tag: {0}"), &argument, 1);
            return kScriptError;
        }
        if (result == kScriptTaken) {
            return kScriptTaken;
        }
    }
    return kScriptNotTaken;
}

bool BaseScript::Finish() {
    bool complete = true;
    for (const auto& sub : subs_) {
        complete = sub->Finish() && complete;
    }
    return complete;
}

namespace {

// Offers one pair to the script as an element without a name holding one attribute.
bool ProcessArgumentPair(Script& script, const std::string& name, icu::UnicodeString value) {
    if (value.startsWith(icu::UnicodeString(u"\""))) {
        value = value.length() >= 2 ? icu::UnicodeString(value, 1, value.length() - 2)
                                    : icu::UnicodeString();
    }
    XmlNode element{std::string()};
    element.setAttr(name, ToUString(value));
    if (script.Process(element) != kScriptError) {
        return true;
    }
    const Variant arguments[] = {Variant(Widen(name)), Variant(value)};
    Trace(3, 1, 100, String(catalog_message(kMsgPairFailed)), arguments, 2);
    return false;
}

}  // namespace

bool ArgvScriptProcessor(Script& script, int argc, const char* const* argv) {
    std::unique_ptr<Converter> converter(Converter::Create(Converter::kDefault));
    if (converter == nullptr) {
        Trace(1, 1, 0, String(u"ArgvScriptProcessor: filed to create defaut converter"));
        converter.reset(ConverterFast::Create());
        if (converter == nullptr) {
            Trace(1, 1, 0, String(u"ArgvScriptProcessor: filed to create converter"));
            return false;
        }
    }
    auto convert = [&converter](const char* text) {
        icu::UnicodeString out;
        converter->ToUnicodeString(out, text, int32_t(std::strlen(text)));
        return out;
    };

    std::optional<std::string> pending;  // an option whose value is the next argument
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument == nullptr) {
            continue;
        }
        size_t prefix = 0;
        if (std::strncmp(argument, "--", 2) == 0) {
            prefix = 2;
        } else if (argument[0] == '/' || argument[0] == '-') {
            prefix = 1;
        }
        if (prefix == 0) {
            const icu::UnicodeString value = convert(argument);
            const std::string name = pending.value_or(std::string());
            pending.reset();
            if (!ProcessArgumentPair(script, name, value)) {
                return false;
            }
            continue;
        }
        // An option ends a pending one, which then has an empty value.
        if (pending.has_value()) {
            const std::string name = *pending;
            pending.reset();
            if (!ProcessArgumentPair(script, name, icu::UnicodeString())) {
                return false;
            }
        }
        const std::string option = argument + prefix;
        const size_t colon = option.find(':');
        if (colon == std::string::npos) {
            if (!ProcessArgumentPair(script, option, icu::UnicodeString())) {
                return false;
            }
            continue;
        }
        const std::string name = option.substr(0, colon);
        if (colon + 1 == option.size()) {
            pending = name;
            continue;
        }
        if (!ProcessArgumentPair(script, name, convert(option.c_str() + colon + 1))) {
            return false;
        }
    }
    if (pending.has_value() && !ProcessArgumentPair(script, *pending, icu::UnicodeString())) {
        return false;
    }
    return true;
}

}  // namespace Processor
