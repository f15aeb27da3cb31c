/*
 * Queues wizard input and reads back what the wizard wrote to the disk images. CreatePartition
 * only adds steps to the script, which play later while WizardOnScreen::Run turns the event loop.
 * The other functions act the moment they are called, so a look at a window or an image belongs
 * inside a queued condition or check, or after Run.
 */
#include "app/wizards/testing/wizard_checks.h"

#include "toolkit/widgets/fx_text_field.h"
#include "widgetlib/wizard/fxq_wizard_dialog.h"

namespace AppTesting {

// False as well while no wizard is shown, so it can be polled before one opens.
bool NextEnabled(WizardOnScreen& f) {
    FXQWizardDialog* wizard = f.Wizard();
    return wizard != nullptr && wizard->getNextButton() != nullptr &&
           wizard->getNextButton()->isEnabled();
}

FXWindow* FirstTextField(WizardOnScreen& f) {
    FXQWizardDialog* wizard = f.Wizard();
    if (wizard == nullptr)
        return nullptr;
    std::vector<FXWindow*> stack{wizard};
    while (!stack.empty()) {
        FXWindow* w = stack.back();
        stack.pop_back();
        if (auto* field = dynamic_cast<FXTextField*>(w); field != nullptr && w->shown())
            return field;
        for (FXWindow* c = w->getFirst(); c != nullptr; c = c->getNext()) {
            // A hidden child is left out with everything below it, so a field on a hidden page is
            // not found even if its own flag says shown.
            if (c->shown())
                stack.push_back(c);
        }
    }
    return nullptr;
}

// Each page is waited for before its keys are sent, else they would reach the page before. With
// first = 3 the waits are for steps 3 to 8, then 3 again, so calls can follow one another.
void CreatePartition(WizardOnScreen& f, int32_t first, const std::string& fileSystem,
                     const std::string& kind, const std::string& size,
                     const std::vector<uint8_t>& label, const std::string& shown) {
    f.WaitForStep(first);
    f.Keys(Alt('n'));
    f.WaitForStep(first + 1);
    f.Keys(Alt('n'));
    f.WaitForStep(first + 2);
    f.ClickCaption(fileSystem);
    f.Keys(Alt('n'));
    f.WaitForStep(first + 3);
    f.ClickCaption(kind);
    f.Keys(Alt('n'));
    f.WaitForStep(first + 4);
    if (!size.empty())
        f.TypeSize(size);
    f.Keys(Alt('n'));
    f.WaitForStep(first + 5);
    // Typed as a user does: the page's only field has the focus and starts empty.
    f.Keys(label);
    // The field shows the label (cut to what the file system holds; Latin-1 as Narrow gives it)
    // before Next: without the wait, Next could come before the typed label under load.
    f.WaitFor("the label " + shown, [&f, shown] {
        // Looked up anew at every poll, as the label page exists on screen only when the script
        // gets here.
        auto* field = dynamic_cast<FXTextField*>(FirstTextField(f));
        return field != nullptr && WidgetlibTesting::Narrow(field->getText()) == shown;
    });
    f.Keys(Alt('n'));
    f.WaitForStep(first);
}

// The entry counts in sectors of 512 bytes, dd's block size here: start 63 skips 32256 bytes.
std::string Extract(const WizardOnScreen& f, uint32_t disk, const DaTesting::OracleEntry& entry,
                    const std::string& name) {
    const std::string out = f.computer.box.File(name);
    (void)DaTesting::Run("dd if=" + f.computer.Image(disk) + " of=" + out +
                         " bs=512 skip=" + std::to_string(entry.start) +
                         " count=" + std::to_string(entry.size) + " status=none");
    return out;
}

std::map<std::string, std::string> Blkid(const std::string& file) {
    std::map<std::string, std::string> values;
    const std::string text = DaTesting::Run("blkid -p -o export " + file);
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        // Split at the first equals sign only: LABEL=A=B gives LABEL the value A=B.
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return values;
}

// Relative paths and the byte-order sort make the texts of two folders with the same files equal,
// whatever order find lists them in.
std::string Sums(const std::string& folder) {
    return DaTesting::Run("cd " + folder + " && find . -type f | LC_ALL=C sort | xargs sha256sum");
}

}  // namespace AppTesting
