/*
 * Converts an XmlNode tree to the compact binary form and back, as two mirrored recursive walks.
 * Writer collects bytes in a buffer and passes them on in portions; Reader pulls them in the same
 * order: name, attributes, text count, first text, then child and following text in turn. Both
 * number names through a table that lives for one document, so a record can depend on earlier
 * ones. Failures are kept as state that stops the walk.
 */
#include "common/xml/bxml.h"

#include <map>
#include <unordered_map>

#include "common/text/utf.h"
#include "common/xml/xml_parse.h"

namespace {

constexpr uint8_t kVersion = 1;
// Texts and names are read in pieces of this size, so a damaged length cannot make the reader
// reserve more than the input actually holds.
constexpr uint32_t kReadPiece = 4096;

class Writer {
public:
    explicit Writer(XmlOutput& output) : output_(output) {}

    void Document(const XmlNode& root) {
        buffer_ = "BXML";
        buffer_.push_back(static_cast<char>(kVersion));
        buffer_.push_back(static_cast<char>(kVersion));
        Element(root);
        // After a refusal the bytes still in the buffer are dropped, though portions flushed
        // earlier have already gone to the output.
        if (!refused_)
            Flush();
    }

private:
    void Flush() {
        if (!buffer_.empty())
            output_.WriteAll(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
        buffer_.clear();
    }

    void Number(uint32_t value) {
        // Low seven bits go first, with the top bit set while more follow: 300 becomes 0xAC 0x02.
        while (value >= 0x80) {
            buffer_.push_back(static_cast<char>(0x80 | (value & 0x7F)));
            value >>= 7;
        }
        buffer_.push_back(static_cast<char>(value));
    }

    void Name(const std::string& name) {
        // A new name gets the count of names so far as its id, so the first is 0. Its length and
        // bytes follow the id at that first use; later uses write the id alone, which Reader
        // resolves from its own table.
        auto [it, added] = ids_.emplace(name, static_cast<uint32_t>(ids_.size()));
        Number(it->second);
        if (added) {
            Number(static_cast<uint32_t>(name.size()));
            buffer_ += name;
        }
    }

    void Text(const UString& text) {
        std::string bytes;
        utf16_to_utf8(bytes, text.c_str());  // up to the first 0 unit
        Number(static_cast<uint32_t>(bytes.size()));
        buffer_ += bytes;
    }

    void Element(const XmlNode& element) {
        if (refused_)
            return;
        // The attribute count takes one byte, hence 255. The second test keeps the loop below in
        // bounds, as it reads texts[i + 1] after child i.
        if (element.attributes.size() > 255 ||
            element.texts.size() != element.children.size() + 1) {
            refused_ = true;
            output_.Refuse();
            return;
        }
        Name(element.name);
        buffer_.push_back(static_cast<char>(element.attributes.size()));
        for (const auto& [attrName, value] : element.attributes) {
            Name(attrName);
            Text(value);
        }
        Number(static_cast<uint32_t>(element.texts.size()));
        Text(element.texts[0]);
        for (size_t i = 0; i < element.children.size(); ++i) {
            if (buffer_.size() >= 16384)
                Flush();
            Element(*element.children[i]);
            if (refused_)
                return;
            Text(element.texts[i + 1]);
        }
    }

    XmlOutput& output_;
    std::string buffer_;
    std::unordered_map<std::string, uint32_t> ids_;
    bool refused_ = false;
};

class Reader {
public:
    explicit Reader(XmlInput& input) : input_(input) {}

    bool Ok() const { return !damaged_ && input_.Ok(); }

    // Reads what Writer::Number wrote, in at most five bytes. The fifth is shifted by 28, so just
    // its low four bits fit into 32; a larger value, or a fifth byte that announces a sixth, marks
    // the document as damaged.
    bool Number(uint32_t& value) {
        value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t byte = 0;
            if (!input_.ReadAll(&byte, 1))
                return false;
            if (shift == 28 && (byte & 0x70))
                break;  // more than 32 bits
            value |= static_cast<uint32_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return true;
        }
        damaged_ = true;
        return false;
    }

    bool Bytes(std::string& out) {
        uint32_t length = 0;
        if (!Number(length))
            return false;
        out.clear();
        while (length > 0) {
            uint32_t piece = length < kReadPiece ? length : kReadPiece;
            size_t old = out.size();
            out.resize(old + piece);
            if (!input_.ReadAll(out.data() + old, piece))
                return false;
            length -= piece;
        }
        return true;
    }

    bool Name(std::string& name) {
        uint32_t id = 0;
        if (!Number(id))
            return false;
        // An id not met before must be followed by its name. Ids are looked up rather than used as
        // an index, so a huge id costs one map entry.
        auto it = names_.find(id);
        if (it != names_.end()) {
            name = it->second;
            return true;
        }
        if (!Bytes(name))
            return false;
        names_.emplace(id, name);
        return true;
    }

    bool Text(UString& text) {
        std::string bytes;
        if (!Bytes(bytes))
            return false;
        // A byte that does not decode reads as "?"; the rest of the text still counts.
        (void)utf8_to_utf16(text, bytes.data(), bytes.size());
        return true;
    }

    // Reads the attributes, texts and children of element.
    void Body(XmlNode& element, int depth) {
        uint8_t count = 0;
        // Body returns nothing: a short read is recorded in the input and bad structure in
        // damaged_, so callers ask Ok() afterwards.
        if (!input_.ReadAll(&count, 1))
            return;
        for (unsigned i = 0; i < count; ++i) {
            std::string attrName;
            if (!Name(attrName))
                return;
            UString& value = element.attributes[attrName];
            if (!Text(value) || !Ok())
                return;
        }
        uint32_t texts = 0;
        if (!Number(texts))
            return;
        if (texts == 0) {
            damaged_ = true;
            return;
        }
        element.texts.reserve(texts < 64 ? texts : 64);
        element.children.reserve(texts - 1 < 64 ? texts - 1 : 64);
        if (!Text(element.texts[0]))
            return;
        for (uint32_t i = 1; i < texts; ++i) {
            // The root has depth 0. The limit bounds the recursion, whatever nesting the input
            // claims.
            if (depth + 1 >= kXmlMaxDepth) {
                damaged_ = true;
                return;
            }
            std::string childName;
            if (!Name(childName))
                return;
            auto* child = new XmlNode(childName);
            // The child joins the tree before its body is read, so an early return leaves it
            // attached. The text after it is then read into texts.back(), which relies on
            // appendChild having added that slot.
            element.appendChild(child);
            Body(*child, depth + 1);
            if (!Ok())
                return;
            if (!Text(element.texts.back()) || !Ok())
                return;
        }
    }

private:
    XmlInput& input_;
    std::map<uint32_t, std::string> names_;
    bool damaged_ = false;
};

}  // namespace

void BxmlWrite(const XmlNode& root, XmlOutput& output) {
    Writer(output).Document(root);
}

bool BxmlRead(XmlRoot& root, XmlInput& input) {
    uint8_t version[2];
    if (!input.ReadAll(version, 2))
        return false;
    if (version[0] > kVersion)
        return false;
    Reader reader(input);
    std::string name;
    if (!reader.Name(name))
        return false;
    auto element = std::make_unique<XmlNode>(name);
    reader.Body(*element, 0);
    // The tree is handed over even when the body was damaged, so the result tells whether it is
    // complete. Earlier failures leave root as it was.
    root = std::move(element);
    return reader.Ok();
}
