// Fuzz target: the SMB helper's output lines into the browser's maps, the finds over them, and
// the login record of each host.
//
// Input: lines; the first byte of each chooses its kind (name line, host line, share line of
// the last host found), the rest is the helper's line. Every host found has a non-empty name and
// an IPv4 address or none; the login record holds the host's name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "file/net/net_texts.h"
#include "file/net/samba_browser.h"
#include "file/net/smb_text.h"
#include "fuzz/fuzz_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    SambaBrowser browser(nullptr);
    SambaBrowser::HostInfo* last = nullptr;
    while (!input.empty()) {
        const size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        if (line.empty()) {
            continue;
        }
        const std::string text(line.substr(1));
        switch (line[0] % 3) {
            case 0: {
                SambaBrowser::HostInfo* found = nullptr;
                browser.process_name_line(text, &found);
                if (found != nullptr) {
                    if (found->name.empty() || !is_ipv4_text(found->address)) {
                        FuzzFail("smb_browser", "a name line kept a bad host");
                    }
                    last = found;
                }
                break;
            }
            case 1:
                browser.process_host_line(text, last);
                break;
            default:
                browser.process_share_line(text, last);
                break;
        }
    }
    if (last != nullptr) {
        if (browser.find_host(last->name, last->workgroup) != last) {
            FuzzFail("smb_browser", "a host is not found under its own name");
        }
        login_record record{};
        browser.fill_login_record(last, record);
        if (record.words[2] == 0 || std::strcmp(reinterpret_cast<const char*>(record.words[2]),
                                                last->name_utf8.c_str()) != 0) {
            FuzzFail("smb_browser", "the login record lost the host's name");
        }
        release_login_record(record);
        for (const auto& [key, share] : last->shares) {
            if (browser.find_share(last, share.name) == nullptr) {
                FuzzFail("smb_browser", "a share is not found under its own name");
            }
        }
    }
    return 0;
}
