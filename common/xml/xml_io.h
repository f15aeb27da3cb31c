// The byte streams the XML reader and writers work on. File objects are adapted to these; the
// in-memory forms serve callers that hold a document in a buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class XmlInput {
public:
    virtual ~XmlInput() = default;
    // One read of up to length bytes; fewer bytes (0 at the end) are not an error by themselves.
    virtual uint32_t Read(void* buffer, uint32_t length) = 0;
    // Exactly length bytes; a short read is recorded in the input as the end of the file.
    virtual bool ReadAll(void* buffer, uint32_t length) = 0;
    // True while the input has recorded no error.
    [[nodiscard]] virtual bool Ok() const = 0;
};

class XmlOutput {
public:
    virtual ~XmlOutput() = default;
    // Writes every byte; a short write is recorded in the output.
    virtual void WriteAll(const void* buffer, uint32_t length) = 0;
    virtual void Flush() {}
    // Records that the output cannot represent what it was asked to write.
    virtual void Refuse() = 0;
    [[nodiscard]] virtual bool Ok() const = 0;
};

// Input over a byte buffer (not copied). chunk limits the bytes one Read delivers, to exercise
// the reader's buffering.
class MemoryXmlInput : public XmlInput {
public:
    explicit MemoryXmlInput(std::string_view data, uint32_t chunk = 0xFFFFFFFFu)
        : data_(data), chunk_(chunk) {}
    uint32_t Read(void* buffer, uint32_t length) override;
    bool ReadAll(void* buffer, uint32_t length) override;
    [[nodiscard]] bool Ok() const override { return ok_; }
    [[nodiscard]] size_t Position() const { return position_; }

private:
    std::string_view data_;
    uint32_t chunk_;
    size_t position_ = 0;
    bool ok_ = true;
};

// Output into a string.
class StringXmlOutput : public XmlOutput {
public:
    void WriteAll(const void* buffer, uint32_t length) override;
    void Refuse() override { ok_ = false; }
    [[nodiscard]] bool Ok() const override { return ok_; }
    [[nodiscard]] const std::string& Text() const { return text_; }
    [[nodiscard]] int Flushes() const { return flushes_; }
    void Flush() override { ++flushes_; }

private:
    std::string text_;
    bool ok_ = true;
    int flushes_ = 0;
};
