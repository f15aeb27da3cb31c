// FXDocument: the base of the program's document objects. It holds a title, a file name and a
// modified mark, and answers the update queries of the widgets that show them: a label, text
// field or window title whose target is the document and whose message id is 10000 (title) or
// 10001 (file name) shows that text, with a trailing "*" while the document is modified.
#pragma once

#include <cstdint>

#include "toolkit/core/fx_object.h"
#include "toolkit/text/fx_string.h"

inline constexpr uint32_t ID_DOCUMENT_TITLE = 10000;
inline constexpr uint32_t ID_DOCUMENT_FILENAME = 10001;

class FXDocument : public FXObject {
    FXDECLARE(FXDocument)
public:
    FXDocument() = default;

    void setTitle(const FXString& title) { title_ = title; }
    const FXString& getTitle() const { return title_; }
    void setFilename(const FXString& filename) { filename_ = filename; }
    const FXString& getFilename() const { return filename_; }
    void setModified(bool modified = true) { modified_ = modified; }
    bool isModified() const { return modified_; }

    // The document adds nothing to the object's stream form.
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    int32_t onUpdTitle(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdFilename(FXObject* sender, FXSelector selector, void* argument);

private:
    // Sends the sender the text, with "*" appended while modified.
    int32_t answer(FXObject* sender, const FXString& text);

    FXString title_;
    FXString filename_;
    bool modified_ = false;
};
