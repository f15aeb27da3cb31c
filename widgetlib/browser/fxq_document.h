// FXQDocument: the widget library's document. Beside the toolkit document's title and file name
// it keeps the set of objects that show it (its views) and can send all of them one message.
// A window whose target is the document registers itself when it is created (the window sends
// its target SEL_CREATE) and leaves when it is destroyed (SEL_DESTROY); any other object, such
// as a browser mounted into another browser, registers by sending the two messages itself.
#pragma once

#include <cstdint>
#include <set>

#include "toolkit/widgets/fx_document.h"

class FXQDocument : public FXDocument {
    FXDECLARE(FXQDocument)
public:
    // The message id of every notification a document sends its views.
    enum { ID_REFRESH = 60 };

    FXQDocument() = default;
    // The views are not told.
    ~FXQDocument() override = default;

    // Sends every registered view (type, ID_REFRESH) with the document as sender and data as
    // the message's argument; the answers are ignored. Handlers may register or destroy views
    // meanwhile: the walk goes over the views registered when it began, and skips those that
    // left the set or were destroyed since.
    void notifyViews(uint32_t type, void* data);

    // The registered views, ordered by address; not owned.
    const std::set<FXObject*>& getViews() const { return views_; }
    bool hasView(const FXObject* view) const;

    // SEL_CREATE and SEL_DESTROY with id 0: register and unregister the sender. Both answer 0,
    // so the sender's default handling still takes place.
    int32_t onViewCreate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onViewDestroy(FXObject* sender, FXSelector selector, void* argument);

private:
    std::set<FXObject*> views_;
};
