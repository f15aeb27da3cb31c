/*
 * Answers a widget's update query by sending it the text in a command, so the widget needs to know
 * only an object and a message id. The setters merely store values; a change shows when a widget
 * next asks.
 */
#include "toolkit/widgets/fx_document.h"

#include "toolkit/app/fx_window.h"

namespace {

const FXMapEntry FXDocumentMap[] = {
    FXMAPFUNC(SEL_UPDATE, ID_DOCUMENT_TITLE, FXDocument::onUpdTitle),
    FXMAPFUNC(SEL_UPDATE, ID_DOCUMENT_FILENAME, FXDocument::onUpdFilename),
};

}  // namespace

FXIMPLEMENT(FXDocument, FXObject, FXDocumentMap, ARRAYNUMBER(FXDocumentMap))

void FXDocument::save(FXStream& store) const {
    FXObject::save(store);
}

void FXDocument::load(FXStream& store) {
    FXObject::load(store);
}

int32_t FXDocument::answer(FXObject* sender, const FXString& text) {
    FXString shown = text;
    // The mark goes on a local copy: "a.txt" is sent as "a.txt*" while the stored name stays
    // unmarked.
    if (modified_) {
        shown.append(u"*");
    }
    if (sender != nullptr) {
        sender->handle(this, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &shown);
    }
    return 1;
}

int32_t FXDocument::onUpdTitle(FXObject* sender, FXSelector, void*) {
    return answer(sender, title_);
}

int32_t FXDocument::onUpdFilename(FXObject* sender, FXSelector, void*) {
    return answer(sender, filename_);
}
