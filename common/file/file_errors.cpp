#include "common/file/file_errors.h"

#include "common/catalog/message_catalog.h"

namespace {

struct CodeText {
    uint32_t code;
    uint32_t message;
};

constexpr CodeText kMessages[] = {
    {file_error::read, 1822},           {file_error::end_of_file, 1810},
    {file_error::write, 1828},          {file_error::disk_full, 1809},
    {file_error::seek, 1826},           {file_error::out_of_memory, 1820},
    {file_error::open, 1819},           {file_error::remove, 1823},
    {file_error::rename, 1824},         {file_error::create, 1807},
    {file_error::not_ready, 1817},      {file_error::read_only, 1821},
    {file_error::corrupted, 1806},      {file_error::not_supported, 1827},
    {file_error::cancelled, 1805},      {file_error::device_busy, 1808},
    {file_error::not_found, 1815},      {file_error::not_last_volume, 1816},
    {file_error::exists, 1803},         {file_error::access_denied, 1802},
    {file_error::network_lost, 1812},   {file_error::network_timeout, 1813},
    {file_error::lock_failed, 1811},    {file_error::backup_failed, 1804},
    {file_error::restore_failed, 1825},
};

}  // namespace

uint32_t file_error_message_number(uint32_t code) noexcept {
    for (const CodeText& entry : kMessages) {
        if (entry.code == code) {
            return entry.message;
        }
    }
    return 0;
}

UString file_error_text(const Common::Error& error) {
    UString text;
    error.GetMessage(text);
    if (!text.empty()) {
        return text;
    }
    const uint32_t number = file_error_message_number(error.GetCode());
    return number != 0 ? UString(catalog_message(number)) : UString();
}
