// The verb handlers of the main window. FXQVerbHandler maps the runtime's handler interface onto
// two toolkit-style operations; FXQCVVerbHandler is the application's base: every action runs
// with the disk-administration layer's change notifications held back; FXQCVWizardVerbhandler
// runs the task wizards ("clone_bootable", "clone_additional", and "start_now" for the task of
// the selected item).
//
// The wizards are made through a table of makers by verb, filled by whoever supplies a wizard;
// a verb without a maker does nothing, like an unknown one.
//
//     FXQCVWizardMakers::add("clone_bootable", [](FXWindow* owner, int32_t mode) {
//         return new FXQCloneWizard(owner, mode);
//     });
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "processor/reflection/verb_processor.h"

class FXDialogBox;
class FXObject;
class FXQCVShellWindow;
class FXWindow;

class FXQVerbHandler : public Processor::VerbHandler {
public:
    // onExecute with no sender; the argument text is not passed on.
    [[nodiscard]] int32_t Execute(const std::string& argument) override;
    // onUpdate with the control and no sender.
    void Update(Processor::VerbControl& control) override;

    virtual int32_t onExecute(FXObject* sender) = 0;
    virtual void onUpdate(Processor::VerbControl& control, FXObject* sender) = 0;
};

class FXQCVVerbHandler : public FXQVerbHandler {
public:
    explicit FXQCVVerbHandler(FXQCVShellWindow* window) : shellWindow(window) {}

    // Runs the action with the layer's change notifications suspended, then tells the progress
    // sink and resumes them: on every path, also when the action raises an error, which is then
    // passed on.
    int32_t onExecute(FXObject* sender) override;
    // Enabled exactly when the window has a selected item and no handler entry for it.
    void onUpdate(Processor::VerbControl& control, FXObject* sender) override;
    // The handler's own action; answers the message result.
    virtual int32_t run(FXObject* sender) = 0;

protected:
    FXQCVShellWindow* shellWindow;
};

class FXQCVWizardVerbhandler : public FXQCVVerbHandler {
public:
    // The action verb: "start_now", "clone_bootable" or "clone_additional"; the number is not
    // used.
    FXQCVWizardVerbhandler(FXQCVShellWindow* window, const std::string& action, int32_t unused = 0);

    // With an action verb always enabled; without one as the base decides.
    void onUpdate(Processor::VerbControl& control, FXObject* sender) override;
    // Runs the wizard of the action verb (for "start_now" the selected item's verb) modally and
    // answers its result; 0 when no wizard is made for the verb. The wizard is deleted and the
    // wait cursor ended on every path.
    int32_t run(FXObject* sender) override;

    const std::string& getVerb() const { return verb; }

private:
    std::string verb;
};

// The wizard makers by verb: each makes a wizard dialog (owner, mode) that the handler creates,
// runs, destroys and deletes.
class FXQCVWizardMakers {
public:
    using Maker = std::function<FXDialogBox*(FXWindow* owner, int32_t mode)>;
    // Replaces the maker of the verb; an empty maker removes it.
    static void add(const std::string& verb, Maker maker);
    static void remove(const std::string& verb) { add(verb, Maker()); }
    // The verb's wizard, or null when there is no maker (or it makes none).
    static FXDialogBox* make(const std::string& verb, FXWindow* owner, int32_t mode);
};
