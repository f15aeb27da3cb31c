// The preview pane of the file selector and its previews. FXQFilePreviewPanel chooses the
// preview of the browser's current item through the file browser's icon rules; plain files get
// FXQFileDefaultPreview (icon, display name, type text and a line of further information),
// folders FXQFileDirPreview, which adds the free space and total size of the folder's volume,
// asked on a worker thread so that a slow volume never holds up the GUI.
#pragma once

#include <cstdint>
#include <memory>

#include "common/error.h"
#include "common/file/dir.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_thread_manager.h"
#include "widgetlib/filebrowser/fxq_task_manager.h"
#include "widgetlib/preview/fxq_preview_panel.h"
#include "widgetlib/preview/fxq_simple_preview.h"

class FXLabel;

class FXQFilePreviewPanel : public FXQPreviewPanel {
    FXDECLARE(FXQFilePreviewPanel)
public:
    FXQFilePreviewPanel(FXComposite* parent, FXQBrowser* browser, uint32_t options = 0,
                        int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);

    int32_t getDefaultWidth() override { return 270; }
    int32_t getDefaultHeight(int32_t = -1) override { return 400; }
    // A file item's preview is the one of the icon rule that fits its link target; any other
    // item gets the panel's usual choice.
    FXQPreviewFactory getFactoryFor(const FXQBrowserItem* item) override;

protected:
    FXQFilePreviewPanel() = default;
};

class FXQFilePreview : public FXQSimplePreview {
    FXDECLARE_ABSTRACT(FXQFilePreview)
public:
    // The layout of every file preview.
    static constexpr uint32_t kOptions = 0xc00;

    FXQFilePreview(FXWindow* parent, FXQBrowser* browser, uint32_t options);

protected:
    FXQFilePreview() = default;
};

class FXQFileDefaultPreview : public FXQFilePreview {
    FXDECLARE(FXQFileDefaultPreview)
public:
    FXQFileDefaultPreview(FXWindow* parent, FXQBrowser* browser);

    // The labels are made by the constructor.
    void createContents() override {}
    // A file item shows its icon, display name and type text; then the simple preview's showing.
    void setItem(const FXQBrowserItem* item) override;

    // The title label (icon and display name) is the simple preview's.
    FXLabel* getTypeLabel() const { return typeLabel; }
    FXLabel* getInfoLabel() const { return infoLabel; }

protected:
    FXQFileDefaultPreview() = default;

    FXLabel* typeLabel = nullptr;
    FXLabel* infoLabel = nullptr;
};

class FXQFileDirPreview : public FXQFileDefaultPreview, public FXQThreadControl {
    FXDECLARE(FXQFileDirPreview)
public:
    enum { ID_CALC_DATA = 63 };

    // What the worker thread measures: the volume of a folder directory of its own.
    class choreCalcData : public FXQuelmarApp::choreParam {
    public:
        uint64_t freeSpace = 0;
        uint64_t availableSpace = 0;  // filled by the query, not shown
        uint64_t totalSize = 0;
        std::unique_ptr<rio_dir> directory;
        Common::Error error;  // the query's error (none: the figures hold)
    };

    FXQFileDirPreview(FXWindow* parent, FXQBrowser* browser);
    // Stops a running calculation (its result is never delivered).
    ~FXQFileDirPreview() override;

    // Stops the running calculation, shows the item (a link to a folder as its target) and
    // starts measuring its volume.
    void setItem(const FXQBrowserItem* item) override;

    // The measured figures: message 868 with both sizes, or a blank line after an error.
    int32_t onCalcData(FXObject* sender, FXSelector selector, void* argument);

    // The directory the worker measures; tests may put a stand-in in its place before the
    // calculation starts (for example one that blocks until released).
    using DirectorySeam = rio_dir* (*)(rio_dir* folder);
    static DirectorySeam& directorySeam();

protected:
    FXQFileDirPreview() = default;

private:
    static void calculate(_taskManager& manager, void* data);
};
