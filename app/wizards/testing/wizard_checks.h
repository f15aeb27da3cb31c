// Helpers of the wizard runs driven through WizardOnScreen: the wizard's Next button, the
// new-partition pages of the wizards' shared cycle filled in by input events, and the read-back
// of an image's partitions with the tools (the bytes copied out, blkid's values, the files'
// checksums).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/wizards/testing/wizard_on_screen.h"
#include "disk_admin/testing/mbr_oracles.h"

class FXWindow;

namespace AppTesting {

// The shown wizard's Next button is enabled.
bool NextEnabled(WizardOnScreen& f);

// The first shown text field of the wizard (the label page's).
FXWindow* FirstTextField(WizardOnScreen& f);

// One new partition through the cycle of six pages whose first step is `first` (the box, the
// free space, the file system, the kind, the size, the label), back to its first page: file
// system and kind clicked, the size typed (empty: the proposal kept), the label typed without
// clicking or erasing first, until the field shows `shown`.
void CreatePartition(WizardOnScreen& f, int32_t first, const std::string& fileSystem,
                     const std::string& kind, const std::string& size,
                     const std::vector<uint8_t>& label, const std::string& shown);

// The partition's bytes of image `disk` copied into a file of the sandbox, for the tools.
std::string Extract(const WizardOnScreen& f, uint32_t disk, const DaTesting::OracleEntry& entry,
                    const std::string& name);
// `blkid -p -o export` of the file, by name.
std::map<std::string, std::string> Blkid(const std::string& file);
// The checksums of every file under the folder, by relative path.
std::string Sums(const std::string& folder);

}  // namespace AppTesting
