// The XML reader and writers over the program's file objects.
#pragma once

#include "common/file/file_object.h"
#include "common/xml/xml_io.h"
#include "common/xml/xml_node.h"

// Reads through i_file::read, tests the file's recorded error with ok(); a short read_all
// records the end of the file in it.
class XmlFileInput : public XmlInput {
public:
    explicit XmlFileInput(i_file& file) : file_(file) {}
    uint32_t Read(void* buffer, uint32_t length) override;
    bool ReadAll(void* buffer, uint32_t length) override;
    [[nodiscard]] bool Ok() const override { return file_.ok(); }

private:
    i_file& file_;
};

// Writes through o_file::write_all, which records a short write in the file.
class XmlFileOutput : public XmlOutput {
public:
    explicit XmlFileOutput(o_file& file) : file_(file) {}
    void WriteAll(const void* buffer, uint32_t length) override;
    void Flush() override { file_.flush(); }
    // Recorded as "not supported" unless the file already failed.
    void Refuse() override;
    [[nodiscard]] bool Ok() const override { return file_.ok(); }

private:
    o_file& file_;
};

// XmlParse over a file: see common/xml/xml_parse.h.
[[nodiscard]] bool XmlParse(XmlRoot& root, i_file& file, int& line, int& column);
// XmlWrite over a file: see common/xml/xml_write.h. The caller tests the file's error.
void XmlWrite(const XmlRoot& root, o_file& file, unsigned flags);
