// Host-name lookups: the network helper first, the C library's resolver second. Every lookup runs
// under one process-wide mutex. Before asking the helper, "/etc/hosts" (under the path root) is
// written with one loopback line when the boot medium has none.
#pragma once

#include <string>

namespace Common {

// The line written into a missing hosts file.
inline constexpr const char* kHostsFileLine = "127.0.0.1 localhost.localdomain localhost\n";

// Makes sure "/etc/hosts" exists; an existing file is never touched. When it cannot be written
// whole, the file it created is removed and the next lookup tries again.
void ensure_etc_hosts();

// The name of the address: the helper's "namebyip" answer, else the resolver's official name,
// else the address text itself.
void name_by_ip(const std::string& address, std::string& name);

// The address of the name: the name itself when it already is an address text; else the
// helper's "ipbyname" answer; else the resolver's first address; else the helper's "resolve"
// answer up to its first space. False when nothing knows the name.
[[nodiscard]] bool ip_by_name(const std::string& name, std::string& address);

// The machine's host name (gethostname); when that fails, the name of the first local network
// address that has an address text.
void local_host_name(std::string& name);

}  // namespace Common
