// Fuzz target: the texts of the network configuration: "/proc/net/dev" and "/etc/netdev" lines,
// then lease messages into interface records and the "/etc/resolv.conf" they make.
//
// Input: parts separated by NUL bytes: the "/proc/net/dev" text, the "/etc/netdev" text, then
// one lease message per part. Whatever a lease says, the record keeps only IPv4 addresses and a
// host name, and resolv.conf holds only "nameserver ADDRESS" and "search NAME..." lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file/net/net_texts.h"
#include "fuzz/fuzz_report.h"

namespace {

void each_line(std::string_view text, auto each) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        each(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

void check_list(const std::vector<std::string>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (!is_ipv4_text(list[i])) {
            FuzzFail("net_config", "a list kept " + list[i]);
        }
        for (size_t j = 0; j < i; ++j) {
            if (list[i] == list[j]) {
                FuzzFail("net_config", "a list kept " + list[i] + " twice");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (true) {
        const size_t end = input.find('\0');
        parts.push_back(input.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        input.remove_prefix(end + 1);
    }
    if (!parts.empty()) {
        each_line(parts[0], [](std::string_view line) {
            std::string name;
            uint64_t counters[16];
            if (parse_proc_net_dev_line(line, name, counters) && name.size() > line.size()) {
                FuzzFail("net_config", "a name longer than its line");
            }
        });
    }
    if (parts.size() > 1) {
        each_line(parts[1], [](std::string_view line) {
            std::string name, word, text;
            if (parse_netdev_line(line, name, word, text) && name.find(' ') != std::string::npos) {
                FuzzFail("net_config", "a netdev name with a space");
            }
        });
    }
    std::vector<std::string> servers;
    std::vector<std::string> domains;
    for (size_t i = 2; i < parts.size(); ++i) {
        DHCPNetRecords::InterfaceInfo info;
        take_lease_values(parse_lease_message(parts[i]), info);
        if ((!info.address.empty() && !is_ipv4_text(info.address)) ||
            (!info.subnet.empty() && !is_ipv4_text(info.subnet)) ||
            (!info.domain.empty() && !is_host_name(info.domain))) {
            FuzzFail("net_config", "a lease value was kept unchecked");
        }
        check_list(info.routers);
        check_list(info.dns);
        check_list(info.wins);
        servers.insert(servers.end(), info.dns.begin(), info.dns.end());
        if (!info.domain.empty()) {
            domains.push_back(info.domain);
        }
    }
    const std::string resolv = resolv_conf_text(servers, domains);
    each_line(resolv, [](std::string_view line) {
        if (line.substr(0, 11) == "nameserver ") {
            if (!is_ipv4_text(line.substr(11))) {
                FuzzFail("net_config", "resolv.conf names a server that is no address");
            }
            return;
        }
        if (line.substr(0, 7) != "search ") {
            FuzzFail("net_config", "resolv.conf has a line of another kind");
        }
    });
    return 0;
}
