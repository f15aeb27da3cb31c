/*
 * Runs each file system's own checking or dump tool on an image and works out the free bytes from
 * its text, as free clusters or blocks times their size.
 */
#include "processor/diskadm/testing/fs_free_space.h"

#include "disk_admin/testing/mbr_oracles.h"

namespace DaProcessorTesting {

uint64_t FigureAfter(const std::string& report, const std::string& key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? 0 : std::stoull(report.substr(at + key.size()));
}

// "... N files, USED/TOTAL clusters" after the line that gives the cluster size.
uint64_t FatFreeBytes(const std::string& file) {
    const std::string report = DaTesting::Run("fsck.fat -vn '" + file + "'");
    const size_t files = report.rfind(" files, ");
    const size_t bytes = report.find(" bytes per cluster");
    if (files == std::string::npos || bytes == std::string::npos) {
        return 0;
    }
    // The 8 skips " files, " and stoull stops at the slash, so "3 files, 5/8167 clusters" gives 5
    // used here and, read after the slash, 8167 in total.
    const uint64_t used = std::stoull(report.substr(files + 8));
    const uint64_t total = std::stoull(report.substr(report.find('/', files) + 1));
    // The figure opens its line; on the report's first line rfind gives npos, and adding 1 wraps
    // to 0.
    const uint64_t cluster = std::stoull(report.substr(report.rfind('\n', bytes) + 1));
    return (total - used) * cluster;
}

uint64_t Ext2FreeBytes(const std::string& file) {
    const std::string report = DaTesting::Run("dumpe2fs -h '" + file + "' 2>/dev/null");
    return FigureAfter(report, "Free blocks:") * FigureAfter(report, "Block size:");
}

uint64_t NtfsFreeBytes(const std::string& file) {
    const std::string report = DaTesting::Run("ntfsinfo -m '" + file + "' 2>/dev/null");
    return FigureAfter(report, "Free Clusters:") * FigureAfter(report, "Cluster Size:");
}

}  // namespace DaProcessorTesting
