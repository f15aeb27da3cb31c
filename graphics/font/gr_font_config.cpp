/*
 * Keeps one parsed rule document for the whole process and rewrites font requests by it.
 * GrLoadFontConfig fills the document; before that, after a failed load or after GrFreeFontConfig,
 * GrApplyFontSubstitution only warns and returns false. A rewrite makes up to two passes through
 * ApplyRule: first a substitution, whose switches read the caller's request, then the definition
 * of the face that resulted, whose switches read the request as rewritten so far.
 */
#include "graphics/font/gr_font_config.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/file/posix_dir.h"
#include "common/file/process_paths.h"
#include "common/xml/xml_file.h"
#include "common/zip/resource_archive.h"
#include "graphics/font/gr_font_qmf.h"

namespace {

constexpr const char* kConfigName = "fonts.xml";

// The loaded document; empty without a file or after a parse error.
XmlRoot& Document() {
    static XmlRoot document;
    return document;
}

// Each byte becomes one code unit; UTF-8 is not decoded. The step through unsigned char stops sign
// extension: byte 0xE9 gives U+00E9, not U+FFE9.
UString Widen(const std::string& text) {
    UString wide;
    for (const char c : text) {
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

// True when the element's attribute exists and holds exactly the 8-bit text.
bool AttrIs(const XmlNode& node, const char* name, const std::string& value) {
    const auto it = node.attributes.find(name);
    return it != node.attributes.end() && it->second == Widen(value);
}

// Text that does not start with a number gives 0 and trailing text is ignored, so "x" gives 0 and
// "12px" gives 12. The clamps matter where long is wider than 32 bits: "3000000000" gives
// INT32_MAX.
int32_t ParseDecimal(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

const XmlNode* FirstChild(const XmlNode& node, const char* name) {
    for (const XmlNode* child : node) {
        if (child->name == name) {
            return child;
        }
    }
    return nullptr;
}

// The child of a "switch" that the reference request selects, or null.
const XmlNode* EvaluateSwitch(const XmlNode& choice, const GrFontDesc& reference) {
    const std::string by = choice.getAttr("by", "");
    std::string key;
    bool hasKey = true;
    if (by == "size") {
        key = std::to_string(reference.size);
    } else if (by == "weight") {
        // The boundary lies between 600 ("regular") and 601 ("bold").
        key = reference.weight < 601 ? "regular" : "bold";
    } else {
        // Nothing to compare: only a "default" child can be chosen.
        hasKey = false;
    }
    // Document order decides, so a "default" placed before a matching case wins. Names other than
    // "default" are not checked, only the "value" attribute.
    for (const XmlNode* child : choice) {
        if (child->name == "default" || (hasKey && AttrIs(*child, "value", key))) {
            return child;
        }
    }
    return nullptr;
}

void ApplyRule(const XmlNode& rule, GrFontDesc& request, const GrFontDesc& reference) {
    // Attributes go first because `reference` may be `request` itself: a definition with size="14"
    // makes its own size switch look for "14", whatever size was asked.
    for (const auto& [name, value] : rule.attributes) {
        const std::string text = rule.getAttr(name, "");
        if (name == "face") {
            request.face = text;
        } else if (name == "file") {
            request.file = text;
        } else if (name == "metrics") {
            request.metrics = text;
        } else if (name == "size") {
            request.size = ParseDecimal(text);
        } else if (name == "weight") {
            // The comparison is exact, so "Bold" or a number such as "700" gives 400.
            request.weight = value == u"bold" ? 700 : 400;
        } else if (name == "type") {
            if (value == u"ft") {
                request.type = kGrFontTypeFT;
            } else if (value == u"qmf") {
                request.type = kGrFontTypeQMF;
            }
        }
    }
    // Switches run in document order and a chosen font may hold switches of its own, so nested and
    // later values overwrite earlier ones.
    for (const XmlNode* child : rule) {
        if (child->name != "switch") {
            continue;
        }
        if (const XmlNode* chosen = EvaluateSwitch(*child, reference)) {
            if (const XmlNode* font = FirstChild(*chosen, "font")) {
                ApplyRule(*font, request, reference);
            }
        }
    }
}

void FaceNotFound(const GrFontDesc& request) {
    std::fprintf(stderr, "GRAPHAPI: Warning! Face \"%s\" is not found\r\n", request.face.c_str());
}

std::unique_ptr<si_file> OpenConfig() {
    posix_dir* cwd = current_posix_dir();
    std::unique_ptr<si_file> file(cwd->open_file(u"fonts.xml"));
    cwd->clear_error();
    if (file == nullptr) {
        file.reset(resource_file_opener(kConfigName));
    }
    return file;
}

}  // namespace

bool GrLoadFontConfig() {
    XmlRoot& document = Document();
    // Dropped before the search, so that a reload which finds no file does not keep the old rules.
    document.reset();
    if (std::unique_ptr<si_file> file = OpenConfig()) {
        int line = 0;
        int column = 0;
        if (!XmlParse(document, *file, line, column)) {
            document.reset();
            std::fprintf(stderr, "GRAPHAPI: filed to parse substitutes line:%d column:%d\n", line,
                         column);
        }
    }
    GrRegisterFontType(kGrFontTypeQMF, &GrFontQMF::create);
    return true;
}

bool GrApplyFontSubstitution(GrFontDesc& request, const GrFontDesc& asked) {
    const XmlNode* root = Document().get();
    if (root == nullptr) {
        FaceNotFound(request);
        return false;
    }
    if (const XmlNode* substitutes = FirstChild(*root, "substitute")) {
        for (const XmlNode* rule : *substitutes) {
            if (rule->name != "font") {
                continue;
            }
            if (rule->getAttr("face", "").empty() || AttrIs(*rule, "face", asked.face)) {
                ApplyRule(*rule, request, asked);
                break;
            }
        }
    }
    // Looks for the face left by the substitution, not the one asked for. A face changed by the
    // definition itself is not looked up again.
    for (const XmlNode* definition : *root) {
        if (definition->name == "font" && AttrIs(*definition, "face", request.face)) {
            // The definition's switches look at the request as it is being rewritten.
            ApplyRule(*definition, request, request);
            return true;
        }
    }
    FaceNotFound(request);
    return false;
}

bool GrFontConfigLoaded() {
    return Document() != nullptr;
}

void GrFreeFontConfig() {
    Document().reset();
}
