// The main window's page layouts. FXQCVShellLayout puts a header above the page that shows the
// computer being worked on; FXQCVShellLayoutCategory fills the main frame with a rich-text view of
// a "vad:text" page of the resource document (the start page "local_tasks"), whose links send
// their verbs to the window; FXQCVShellLayoutCategoryPage shows the page of another id. None of
// them has a category view (the list part).
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/paint/fx_color.h"
#include "toolkit/text/fx_string.h"
#include "widgetlib/shell/fxq_shell_layout.h"

class FXQTextView;

class FXQCVShellLayout : public FXQShellLayoutBase {
public:
    FXQCVShellLayout(FXQShellWindow* shell, uint32_t options);

    void activate() override {}
    void deactivate() override {}
    // The main frame with the header at its top.
    FXWindow* createMainFrame(FXComposite* parent) override;
    // The header part across the width, with a frame at its right holding a separator and the
    // label "Local Computer" with the computer icon; answers the part.
    virtual FXWindow* createHeader(FXComposite* parent);
};

class FXQCVShellLayoutCategory : public FXQCVShellLayout {
public:
    // The page's base colour #6375D6 and its text colour, white.
    static constexpr FXColor kPageBackColor = 0xFFD67563;
    static constexpr FXColor kPageTextColor = 0xFFFFFFFF;

    FXQCVShellLayoutCategory(FXQShellWindow* shell, uint32_t options);

    // The window rebuilds its parts for the next layout, the page's view with them: the layout
    // forgets it, so that a later refresh finds no view instead of a deleted one.
    void deactivate() override { textView = nullptr; }
    // The page again.
    void refresh() override;
    // The header, then the page area below it.
    FXWindow* createMainFrame(FXComposite* parent) override;
    // None: the layout has no list part.
    FXWindow* createCategoryView(FXComposite* mainFrame) override;
    uint32_t categoryViewOptions() override { return 0xC00; }

    // A frame filling the parent with the page's text view, which sends SEL_COMMAND 20080 with a
    // link's verb to the window; the page is filled.
    virtual FXWindow* createPageArea(FXComposite* parent);
    virtual void fillPage();
    // Shows the "vad:text" element of the program's resource document with that id; an empty
    // page when there is no document or no such element.
    virtual void fillPageWithId(const FXString& pageId);

    FXQTextView* getTextView() const { return textView; }

protected:
    FXQTextView* textView = nullptr;
};

class FXQCVShellLayoutCategoryPage : public FXQCVShellLayoutCategory {
public:
    FXQCVShellLayoutCategoryPage(FXQShellWindow* shell, const FXString& page, uint32_t options);

    void fillPage() override;
    const FXString& getPageId() const { return pageId; }

private:
    FXString pageId;
};
