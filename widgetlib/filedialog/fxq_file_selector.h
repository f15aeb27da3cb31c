// FXQFileSelector: the composite in which the user picks a file or a folder. One file browser
// model is shared by all its parts: the directory tree, the file-name field and type filter, and
// the preview pane. The selector lays them out, decides when OK may be pressed, and carries out
// "Create new folder", "Delete file" and "Generate Name"; the folder it was left in is kept in
// the settings ("WorkDirectory") for the next one.
//
// FXQFileDialog: the modal dialog box around one selector; the selector's accept or cancel
// closes it.
#pragma once

#include <cstdint>

#include "processor/interface/ref_object.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_dialog_box.h"
#include "widgetlib/filebrowser/fxq_file_browser.h"

class FXButton;
class FXHorizontalFrame;
class FXQExplorerToolbar;
class FXQFileNameField;
class FXVerticalFrame;

class FXQFileSelector : public FXComposite {
    FXDECLARE(FXQFileSelector)
public:
    enum : uint32_t {
        FILESELECTOR_CONFIRM_OVERWRITE = 0x0002,
        FILESELECTOR_TOOLBAR = 0x0004,
        FILESELECTOR_MUST_EXIST = 0x0008,
        FILESELECTOR_VALIDATE = 0x0010,
        FILESELECTOR_GENERATE_BUTTON = 0x0020,
        FILESELECTOR_GENERATE_ON_CREATE = 0x0040,
        FILESELECTOR_FOLDERS = 0x0100,
        FILESELECTOR_FILTER = 0x0200,
        FILESELECTOR_PREVIEW = 0x0400,
        FILESELECTOR_NO_NAME_ROW = 0x0800,
        FILESELECTOR_ADDRESS_BAR = 0x1000,
        FILESELECTOR_SHOW_HIDDEN = 0x2000,
        FILESELECTOR_TOOLBAR_STYLE = 0x4000,
    };
    // The window option that adds the OK/Cancel column.
    static constexpr uint32_t kButtonColumn = 0x10000000;
    enum {
        ID_BROWSER = 62,
        ID_ACCEPT = 63,
        ID_CANCEL = 64,
        ID_NEW_FOLDER = 65,
        ID_DELETE = 66,
        ID_GENERATE_NAME = 67,
    };

    FXQFileSelector(FXComposite* parent, FXQFileBrowser* browser, FXObject* target,
                    uint32_t message, uint32_t selectorOptions, uint32_t options);
    ~FXQFileSelector() override;

    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void sendUpdate(uint32_t mask) override;

    virtual bool isAcceptable(const FXQBrowserItem* item);
    virtual bool confirmItem(const FXQBrowserItem* item);
    // The item "Generate Name" proposes in the folder item (null: the current folder), or null.
    // The caller owns the result; a folder item given is the caller's.
    virtual FXQBrowserItem* newItem(const FXQBrowserItem* folder);

    FXString getFilePath() const;
    void setDefaultName(const FXString& name) { defaultName = name; }
    const FXString& getDefaultName() const { return defaultName; }
    void selectPath(const FXString& path);
    void setFilters(const FXString& text);
    void getFileNameText(FXString& out) const;

    FXQFileBrowser* getBrowser() const { return browser.Get(); }
    uint32_t getSelectorOptions() const { return selectorOptions; }
    FXButton* getAcceptButton() const { return acceptButton; }
    FXQFileNameField* getNameField() const { return nameField; }
    FXQExplorerToolbar* getToolbar() const { return toolbar; }
    FXVerticalFrame* getTreeFrame() const { return treeFrame; }
    FXHorizontalFrame* getPreviewFrame() const { return previewFrame; }

    int32_t onBrowserChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdAccept(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCancel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdNewFolder(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDelete(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGenerateName(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdNewFolder(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdDelete(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdGenerateName(FXObject* sender, FXSelector selector, void* argument);

    // Whether the text names one entry of a folder (not empty, no separator, not "." or "..").
    static bool isSingleComponent(const FXString& name);

protected:
    FXQFileSelector() = default;

private:
    FXQuelmarApp* quelmar() const;
    // The unique-name search of "Generate Name" and "Create new folder" (the proposal is the
    // caller's).
    FXQBrowserItem* uniqueItem(const FXString& base, const FXString& suffix,
                               const FXQBrowserItem* proposed);
    FXString readWorkDirectory();
    void writeWorkDirectory(const FXString& path);
    void tell(uint32_t number, const FXString& first, const FXString& second = FXString());
    FXIcon* icon(uint32_t index);

    Processor::ObjectRef<FXQFileBrowser> browser;
    uint32_t selectorOptions = 0;
    FXButton* acceptButton = nullptr;
    FXQFileNameField* nameField = nullptr;
    FXObject* savedTarget = nullptr;
    uint32_t savedMessage = 0;
    FXQExplorerToolbar* toolbar = nullptr;
    FXHorizontalFrame* toolbarFrame = nullptr;
    FXVerticalFrame* treeFrame = nullptr;
    FXHorizontalFrame* previewFrame = nullptr;
    FXString defaultName;
};

class FXQFileDialog : public FXDialogBox {
    FXDECLARE(FXQFileDialog)
public:
    enum { ID_SELECTOR = 69 };
    static constexpr int32_t kMinimumWidth = 500;
    static constexpr int32_t kMinimumHeight = 380;

    FXQFileDialog(FXWindow* owner, uint32_t selectorOptions, FXQFileBrowser* browser,
                  const FXString& title, uint32_t options);
    ~FXQFileDialog() override;

    int32_t getWidthForHeight(int32_t height) override;
    int32_t getMinimumHeight() override;

    void setFilters(const FXString& text);
    void setDefaultName(const FXString& name);
    void selectPath(const FXString& path);
    FXString getFilePath() const;
    FXQFileSelector* getSelector() const { return selector; }

    int32_t onCmdSelector(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQFileDialog() = default;

private:
    FXQFileSelector* selector = nullptr;
};
