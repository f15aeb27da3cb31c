/*
 * Adapts the program's file objects to the XML byte streams, then forwards to the stream overloads
 * of XmlParse and XmlWrite. Errors stay recorded in the file, so they outlive the temporary
 * adapters.
 */
#include "common/xml/xml_file.h"

#include "common/xml/xml_parse.h"
#include "common/xml/xml_write.h"

namespace {

// Site tags of the XML file adapters.
constexpr uint64_t kTagRefused = 0x584D4C4600000001ull;

}  // namespace

uint32_t XmlFileInput::Read(void* buffer, uint32_t length) {
    uint32_t got = 0;
    file_.read(buffer, length, got);
    // A reported count above length is turned into 0, which the lexer takes as the end of the
    // input.
    return got <= length ? got : 0;
}

bool XmlFileInput::ReadAll(void* buffer, uint32_t length) {
    return i_file::read_all(file_, buffer, length);
}

void XmlFileOutput::WriteAll(const void* buffer, uint32_t length) {
    // The failure stays on the file, which the writer's caller tests.
    (void)o_file::write_all(file_, buffer, length);
}

void XmlFileOutput::Refuse() {
    if (file_.ok())
        file_.set_error(kTagRefused, file_error::not_supported);
}

bool XmlParse(XmlRoot& root, i_file& file, int& line, int& column) {
    XmlFileInput input(file);
    return XmlParse(root, static_cast<XmlInput&>(input), line, column);
}

void XmlWrite(const XmlRoot& root, o_file& file, unsigned flags) {
    XmlFileOutput output(file);
    XmlWrite(root, static_cast<XmlOutput&>(output), flags);
}
