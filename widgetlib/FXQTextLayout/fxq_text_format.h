// The format handlers: one object per tag name in the program-wide tag table, called at the
// start and at the end of every tag of a page with its parse context. Handlers hold no page data
// (the simple ones hold the flag bits they set and the codes they answer); everything they change
// lives in the layout.
#pragma once

#include <cstdint>

#include "common/catalog/resource_xml.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

class FXQTextFormat {
public:
    using Context = FXQTextLayout::FormatContext;
    virtual ~FXQTextFormat() = default;
    virtual int32_t begin(Context& context) = 0;
    virtual int32_t end(Context& context) = 0;
    // Inline tags keep the blanks around them in the element road.
    virtual bool isInline() const { return false; }
};

class FXQTextFormatSimple : public FXQTextFormat {
public:
    FXQTextFormatSimple(uint32_t set, uint32_t mask, int32_t beginCode, int32_t endCode)
        : set_(set), mask_(mask), beginCode_(beginCode), endCode_(endCode) {}
    int32_t begin(Context& context) override;
    int32_t end(Context& context) override;
    bool isInline() const override { return true; }

private:
    uint32_t set_;
    uint32_t mask_;
    int32_t beginCode_;
    int32_t endCode_;
};

class FXQTextFormatSimpleOutline : public FXQTextFormatSimple {
public:
    using FXQTextFormatSimple::FXQTextFormatSimple;
    bool isInline() const override { return false; }
};

#define FXQ_TEXT_FORMAT(Name, Base)               \
    class Name : public Base {                    \
    public:                                       \
        int32_t begin(Context& context) override; \
        int32_t end(Context& context) override;   \
    }

FXQ_TEXT_FORMAT(FXQTextFormatIndent, FXQTextFormat);
FXQ_TEXT_FORMAT(FXQTextFormatHotkey, FXQTextFormat);
FXQ_TEXT_FORMAT(FXQTextFormatTabpoint, FXQTextFormat);
FXQ_TEXT_FORMAT(FXQTextFormatTab, FXQTextFormat);
FXQ_TEXT_FORMAT(FXQTextFormatFont, FXQTextFormat);
FXQ_TEXT_FORMAT(FXQTextFormatWaterImage, FXQTextFormat);
FXQ_TEXT_FORMAT(FXQTextFormatVPad, FXQTextFormat);
FXQ_TEXT_FORMAT(FXQTextFormatAnchor, FXQTextFormat);
FXQ_TEXT_FORMAT(FXQTextFormatControl, FXQTextFormat);
FXQ_TEXT_FORMAT(FXQTextFormatHTML, FXQTextFormat);

class FXQTextFormatTag : public FXQTextFormat {
public:
    int32_t begin(Context& context) override;
    int32_t end(Context& context) override;
    bool isInline() const override { return true; }
};

class FXQTextFormatColor : public FXQTextFormat {
public:
    int32_t end(Context& context) override;
};

class FXQTextFormatBackground : public FXQTextFormatColor {
public:
    int32_t begin(Context& context) override;
};
class FXQTextFormatForeground : public FXQTextFormatColor {
public:
    int32_t begin(Context& context) override;
};
class FXQTextFormatBackColor : public FXQTextFormatColor {
public:
    int32_t begin(Context& context) override;
};
FXQ_TEXT_FORMAT(FXQTextFormatTextColor, FXQTextFormatColor);
FXQ_TEXT_FORMAT(FXQTextFormatSeparator, FXQTextFormatColor);
FXQ_TEXT_FORMAT(FXQTextFormatBackImage, FXQTextFormatColor);

class FXQTextFormatStyle : public FXQTextFormatBackImage {
public:
    int32_t begin(Context& context) override;
    int32_t end(Context& context) override;
    static void saveState(Context& context);
    static void restoreState(Context& context);
};

FXQ_TEXT_FORMAT(FXQTextFormatLink, FXQTextFormatStyle);
FXQ_TEXT_FORMAT(FXQTextFormatParagraph, FXQTextFormatStyle);

class FXQTextFormatTableBase : public FXQTextFormatStyle {
public:
    explicit FXQTextFormatTableBase(uint32_t kind = 0, int32_t beginCode = 0, int32_t endCode = 0)
        : kind_(kind), beginCode_(beginCode), endCode_(endCode) {}
    int32_t begin(Context& context) override;
    int32_t end(Context& context) override;

private:
    uint32_t kind_;
    int32_t beginCode_;
    int32_t endCode_;
};

class FXQTextFormatRow : public FXQTextFormatTableBase {
public:
    FXQTextFormatRow() : FXQTextFormatTableBase(FXQTextLayout::kRow, 4, 5) {}
};
class FXQTextFormatColumn : public FXQTextFormatTableBase {
public:
    FXQTextFormatColumn() : FXQTextFormatTableBase(FXQTextLayout::kCell, 6, 7) {}
};
class FXQTextFormatTable : public FXQTextFormatTableBase {
public:
    FXQTextFormatTable() : FXQTextFormatTableBase(FXQTextLayout::kTable, 3, 8) {}
};
class FXQTextFormatDiv : public FXQTextFormatTableBase {
public:
    FXQTextFormatDiv() : FXQTextFormatTableBase(FXQTextLayout::kDivision, 0, 0) {}
};

class FXQTextFormatGrahpicAobject : public FXQTextFormat {
public:
    // The picture's name: the first non-empty of `file`, `href` and `src`.
    static FXString pictureName(const Context& context);
};
FXQ_TEXT_FORMAT(FXQTextFormatImage, FXQTextFormatGrahpicAobject);
FXQ_TEXT_FORMAT(FXQTextFormatIcon, FXQTextFormatGrahpicAobject);

#undef FXQ_TEXT_FORMAT

// The program-wide tag table: filled once, on the first construction of a layout.
void fxqFillTagTable();
FXQTextFormat* fxqFindTag(const FXString& name);
// The name of a page's root element.
inline constexpr const char16_t* kPageRootName = u"" CORVALEN_RESOURCE_PREFIX "text";
