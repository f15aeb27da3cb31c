// DravoApp: the program's application object. It names the application and its vendor from the
// message catalog, registers the file-system processors with the disk-administration layer,
// keeps the tool-tip window, and runs the program as the modal loop of its main window. The
// layer starts without scanning the local computer; the first wizard that needs the disks opens
// it (FXQDaApp::openLocalComputer).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/fxq_da_app.h"

class FXQCVShellWindow;
class FXTooltip;

class DravoApp : public FXQDaApp {
    FXDECLARE(DravoApp)
public:
    DravoApp();
    ~DravoApp() override;

    void init(int32_t& argc, char** argv) override;
    // Nothing without an open display.
    void create() override;
    void destroy() override;
    // Shows the main window maximised and runs its loop until the window is closed; 0.
    int32_t run() override;
    bool isCancelled() override;
    // No scan of the local computer at start-up.
    uint32_t diskAdminFlags() override;

    FXTooltip* getTooltip() const { return tooltip_; }
    FXQCVShellWindow* getMainWindow() const { return mainWindow_; }

protected:
    // The main window with its start page, made by run.
    virtual FXQCVShellWindow* createMainWindow();

private:
    FXTooltip* tooltip_ = nullptr;
    bool cancelled_ = false;
    FXQCVShellWindow* mainWindow_ = nullptr;
};

// The program from start to end (main's steps): the collector, then init, create, run and
// destroy of the application. destroy, and with it the layer's shutdown, runs on every path
// once init has returned. 0 when the main window was closed; 1 when the display could not be
// opened or run failed; an error that leaves a step is passed on after destroy.
int32_t RunDravoApp(DravoApp& app, int32_t argc, char** argv);

// RunDravoApp on the application that make builds; an error that leaves either is written to
// standard error and gives 1.
int32_t RunProgram(const std::function<std::unique_ptr<DravoApp>()>& make, int32_t argc,
                   char** argv);

// main's body: RunProgram on a DravoApp.
int32_t CorvalenMain(int32_t argc, char** argv);
