// The texts the network configuration reads and writes: lines of "/proc/net/dev" and
// "/etc/netdev", the key=value lease messages of the DHCP client, and "/etc/resolv.conf".
// Everything that comes from a lease is checked here before it becomes system state: servers and
// routers only as IPv4 addresses, domains and host names only as valid host names.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "file/net/interface_info.h"

// The most a lease message may hold; a longer one is dropped whole.
inline constexpr size_t kLeaseMessageLimit = 16 * 1024;

// A "/proc/net/dev" line with a ':': the name between the leading white space and the last ':'
// and up to 16 counters after it (missing ones 0, a number too large for 64 bits saturates).
// False for lines without a ':'.
[[nodiscard]] bool parse_proc_net_dev_line(std::string_view line, std::string& name,
                                           uint64_t (&counters)[16]);

// A "/etc/netdev" line: the name up to the first space, then the word up to the second space
// and the rest. False for a line without a space.
[[nodiscard]] bool parse_netdev_line(std::string_view line, std::string& name, std::string& word,
                                     std::string& text);

// The key=value lines of a lease message: the value is everything after the first '='; lines
// without one are ignored; a later key replaces an earlier one. A last line without a line feed
// counts too.
[[nodiscard]] std::map<std::string, std::string> parse_lease_message(std::string_view message);

// Dotted-decimal IPv4 text: "a.b.c.d" exactly as inet_pton reads it.
[[nodiscard]] bool is_ipv4_text(std::string_view text);
// The wanted address of a configuration as dotted decimal; empty for text that is no IPv4
// address and for 0.0.0.0.
[[nodiscard]] std::string normalize_ipv4(std::string_view text);
// A host or domain name: labels of letters, digits and '-' (not first or last), 1 to 63 bytes
// each, 253 bytes at most in all.
[[nodiscard]] bool is_host_name(std::string_view text);

// The words of a list value split at white space, each kept once, in order.
[[nodiscard]] std::vector<std::string> split_unique_words(std::string_view value);
// The same, keeping only IPv4 address words.
[[nodiscard]] std::vector<std::string> split_ipv4_words(std::string_view value);

// The content of "/etc/resolv.conf": "nameserver %s\n" per server, then a "search" line with
// the domains when there are any.
[[nodiscard]] std::string resolv_conf_text(const std::vector<std::string>& servers,
                                           const std::vector<std::string>& domains);

// The values of a lease message into the interface record: "ip" and "subnet" only as IPv4
// addresses, "domain" only as a host name, "router", "dns" and "wins" split at white space
// keeping IPv4 addresses only (each once); missing or rejected values become empty.
void take_lease_values(const std::map<std::string, std::string>& message,
                       DHCPNetRecords::InterfaceInfo& info);
