// The About box: its title and text from the catalog, as an information message box or as the
// banner dialog.
#include "widgetlib/app/fxq_about_box.h"

#include <algorithm>
#include <utility>

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/window/fx_dialog_box.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/fxq_message_box.h"

namespace {

constexpr uint32_t kTitleMessage = 273;
constexpr uint32_t kBodyMessage = 272;
constexpr uint32_t kOkMessage = 166;
constexpr char16_t kRegistered = 0x00AE;
// The message box: information, without an icon.
constexpr uint32_t kBoxOptions = 0x42;
// The banner dialog: title, close box and border; its text view fills the width.
constexpr uint32_t kDialogDecorations = 0x320000;
constexpr uint32_t kBannerViewOptions = 0x100400;
constexpr uint32_t kOkOptions = 0x106000;
constexpr int32_t kBannerMinWidth = 500;

// The text after the version lines. It is plain text, shown as it stands: nothing in it is
// secret, so nothing needs hiding.
constexpr char16_t kFurtherText[] = u"This program changes disks only when you confirm it.";

FXQAboutBoxFunction& installedBox() {
    static FXQAboutBoxFunction box;
    return box;
}

FXString ProductName(const FXQAboutBoxRequest& request) {
    FXString name = request.product;
    // The catalog's product name may carry the mark already.
    if ((request.flags & FXQAboutBoxRequest::FLAG_REGISTERED) != 0 &&
        (name.empty() || name.at(name.length() - 1) != kRegistered)) {
        name.append(kRegistered);
    }
    return name;
}

FXString Number(int32_t value) {
    FXString out;
    return formatMessage(out, FXString(u"{0}"), FXQFormatArg(value));
}

FXString VersionText(const FXQAboutBoxRequest& request) {
    FXString text;
    if ((request.flags & FXQAboutBoxRequest::FLAG_VERSION) != 0) {
        text.append(u' ');
        text.append(Number(request.major));
        text.append(u'.');
        text.append(Number(request.minor));
        text.append(u' ');
    }
    if ((request.flags & FXQAboutBoxRequest::FLAG_BUILD) != 0) {
        text.append(Number(request.build));
        text.append(u' ');
    }
    return text;
}

// The body: message 272 with the name, the version text, the build, the caller's text and the
// further text. The texts are outside texts of the markup and go in quoted.
FXString BodyText(const FXQAboutBoxRequest& request) {
    const FXQFormatArg name(FXQTextLayout::literal(ProductName(request)));
    const FXQFormatArg version(FXQTextLayout::literal(VersionText(request)));
    const FXQFormatArg build(request.build);
    const FXQFormatArg extra(request.text.empty() ? FXString()
                                                  : FXQTextLayout::literal(request.text));
    const FXQFormatArg further(FXQTextLayout::literal(FXString(kFurtherText)));
    const FXQFormatArg* const arguments[] = {&name, &version, &build, &extra, &further};
    FXString out;
    return formatMessage(out, FXString(catalog_message(kBodyMessage)), arguments, 5);
}

// The banner dialog: never narrower than its least width.
class FXQAboutDialog : public FXDialogBox {
public:
    FXQAboutDialog(FXWindow* owner, const FXString& title, int32_t minWidth)
        : FXDialogBox(owner, title, kDialogDecorations, 0, 0, 0, 0, 4, 4, 4, 4),
          minWidth_(std::max(kBannerMinWidth, minWidth)) {}
    int32_t getDefaultWidth() override {
        return std::max(minWidth_, FXDialogBox::getDefaultWidth());
    }

private:
    int32_t minWidth_;
};

FXString BannerMarkup(const FXString& body) {
    FXString markup(
        u"<table width=\"100%\"><row><col>"
        u"<table bgcolor=\"bannergradient1\" height=\"100%\">"
        u"<row><col><img src=\"banner.png\"/></col></row>"
        u"<row height=\"100%\"><col valign=\"bottom\"><img src=\"quelmar.png\"/></col></row>"
        u"</table></col><col width=\"100%\">");
    markup.append(body);
    markup.append(FXString(u"</col></row></table>"));
    return markup;
}

int32_t ShowProgramBox(const FXQAboutBoxRequest& request) {
    FXString title;
    (void)formatMessage(title, FXString(catalog_message(kTitleMessage)),
                        FXQFormatArg(ProductName(request)));
    if ((request.flags & FXQAboutBoxRequest::FLAG_BANNER) == 0) {
        FXQMessageBox::Request box;
        box.owner = request.owner;
        box.options = kBoxOptions;
        box.text = BodyText(request);
        box.caption = title;
        box.buttons = request.buttons;
        return FXQMessageBox::show(box);
    }
    FXQAboutDialog dialog(request.owner, title, request.minWidth);
    auto* view = new FXQTextView(&dialog, nullptr, 0, kBannerViewOptions);
    view->show();
    (void)view->setText(BannerMarkup(BodyText(request)));
    new FXButton(&dialog, FXString(catalog_message(kOkMessage)), nullptr, &dialog, ID_ACCEPT,
                 kOkOptions, 0, 0, 0, 0, 20, 20, 2, 2);
    return dialog.execute(PLACEMENT_SCREEN);
}

}  // namespace

int32_t showAboutBox(const FXQAboutBoxRequest& request) {
    const FXQAboutBoxFunction box = installedBox();
    return box ? box(request) : ShowProgramBox(request);
}

FXQAboutBoxFunction setAboutBox(FXQAboutBoxFunction box) {
    return std::exchange(installedBox(), std::move(box));
}
