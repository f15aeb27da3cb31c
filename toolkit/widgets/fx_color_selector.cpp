/*
 * Edits one colour through a wheel, a bar, sliders, text fields, a name list, wells and a screen
 * picker. The colour is held as floats in rgba_ and hsva_ and as packed bytes in well_, which is
 * what getRGBA answers. A control's command writes one float form, fromRgb or fromHsv derives the
 * other, updateWell packs the bytes, and tellSelf routes a message through onColor to the target.
 * In the other direction, SEL_UPDATE handlers push the floats into the controls. Alpha is stored
 * in both arrays and has to be written to both.
 */
#include "toolkit/widgets/fx_color_selector.h"

#include <algorithm>
#include <cmath>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/layout/fx_slider.h"
#include "toolkit/paint/fx_color_math.h"
#include "toolkit/paint/fx_color_table.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/widgets/fx_color_bar.h"
#include "toolkit/widgets/fx_color_parts.h"
#include "toolkit/widgets/fx_color_well.h"
#include "toolkit/widgets/fx_color_wheel.h"
#include "toolkit/widgets/fx_list.h"
#include "toolkit/widgets/fx_matrix.h"
#include "toolkit/widgets/fx_picker.h"
#include "toolkit/widgets/fx_tab_book.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "toolkit/window/fx_paint_device.h"

namespace {

// Rows of three use consecutive ids, and their handlers subtract the first id to get the
// component. Sliders, wheel and bar send both changed and command to one handler, which passes the
// message type on; text fields report through command alone.
const FXMapEntry FXColorSelectorMap[] = {
    FXMAPFUNC(SEL_UPDATE, ID_COLORSEL_WHEEL, FXColorSelector::onUpdWheel),
    FXMAPFUNC(SEL_UPDATE, ID_COLORSEL_BAR, FXColorSelector::onUpdBar),
    FXMAPFUNCS(SEL_UPDATE, ID_COLORSEL_RGB_SLIDER, ID_COLORSEL_RGB_SLIDER + 2,
               FXColorSelector::onUpdRGBSlider),
    FXMAPFUNCS(SEL_UPDATE, ID_COLORSEL_RGB_TEXT, ID_COLORSEL_RGB_TEXT + 2,
               FXColorSelector::onUpdRGBText),
    FXMAPFUNCS(SEL_UPDATE, ID_COLORSEL_HSV_SLIDER, ID_COLORSEL_HSV_SLIDER + 2,
               FXColorSelector::onUpdHSVSlider),
    FXMAPFUNCS(SEL_UPDATE, ID_COLORSEL_HSV_TEXT, ID_COLORSEL_HSV_TEXT + 2,
               FXColorSelector::onUpdHSVText),
    FXMAPFUNCS(SEL_UPDATE, ID_COLORSEL_CMY_SLIDER, ID_COLORSEL_CMY_SLIDER + 2,
               FXColorSelector::onUpdCMYSlider),
    FXMAPFUNCS(SEL_UPDATE, ID_COLORSEL_CMY_TEXT, ID_COLORSEL_CMY_TEXT + 2,
               FXColorSelector::onUpdCMYText),
    FXMAPFUNC(SEL_UPDATE, ID_COLORSEL_ALPHA_SLIDER, FXColorSelector::onUpdAlphaSlider),
    FXMAPFUNC(SEL_UPDATE, ID_COLORSEL_ALPHA_TEXT, FXColorSelector::onUpdAlphaText),
    FXMAPFUNC(SEL_UPDATE, ID_COLORSEL_ALPHA_LABEL, FXColorSelector::onUpdAlphaLabel),
    FXMAPFUNCS(SEL_COMMAND, ID_COLORSEL_RGB_SLIDER, ID_COLORSEL_RGB_SLIDER + 2,
               FXColorSelector::onCmdRGBSlider),
    FXMAPFUNCS(SEL_CHANGED, ID_COLORSEL_RGB_SLIDER, ID_COLORSEL_RGB_SLIDER + 2,
               FXColorSelector::onCmdRGBSlider),
    FXMAPFUNCS(SEL_COMMAND, ID_COLORSEL_RGB_TEXT, ID_COLORSEL_RGB_TEXT + 2,
               FXColorSelector::onCmdRGBText),
    FXMAPFUNCS(SEL_COMMAND, ID_COLORSEL_HSV_SLIDER, ID_COLORSEL_HSV_SLIDER + 2,
               FXColorSelector::onCmdHSVSlider),
    FXMAPFUNCS(SEL_CHANGED, ID_COLORSEL_HSV_SLIDER, ID_COLORSEL_HSV_SLIDER + 2,
               FXColorSelector::onCmdHSVSlider),
    FXMAPFUNCS(SEL_COMMAND, ID_COLORSEL_HSV_TEXT, ID_COLORSEL_HSV_TEXT + 2,
               FXColorSelector::onCmdHSVText),
    FXMAPFUNCS(SEL_COMMAND, ID_COLORSEL_CMY_SLIDER, ID_COLORSEL_CMY_SLIDER + 2,
               FXColorSelector::onCmdCMYSlider),
    FXMAPFUNCS(SEL_CHANGED, ID_COLORSEL_CMY_SLIDER, ID_COLORSEL_CMY_SLIDER + 2,
               FXColorSelector::onCmdCMYSlider),
    FXMAPFUNCS(SEL_COMMAND, ID_COLORSEL_CMY_TEXT, ID_COLORSEL_CMY_TEXT + 2,
               FXColorSelector::onCmdCMYText),
    FXMAPFUNC(SEL_COMMAND, ID_COLORSEL_WHEEL, FXColorSelector::onCmdWheel),
    FXMAPFUNC(SEL_CHANGED, ID_COLORSEL_WHEEL, FXColorSelector::onCmdWheel),
    FXMAPFUNC(SEL_COMMAND, ID_COLORSEL_BAR, FXColorSelector::onCmdBar),
    FXMAPFUNC(SEL_CHANGED, ID_COLORSEL_BAR, FXColorSelector::onCmdBar),
    FXMAPFUNC(SEL_COMMAND, ID_COLORSEL_ALPHA_SLIDER, FXColorSelector::onCmdAlphaSlider),
    FXMAPFUNC(SEL_CHANGED, ID_COLORSEL_ALPHA_SLIDER, FXColorSelector::onCmdAlphaSlider),
    FXMAPFUNC(SEL_COMMAND, ID_COLORSEL_ALPHA_TEXT, FXColorSelector::onCmdAlphaText),
    FXMAPFUNC(SEL_COMMAND, ID_COLORSEL_NAMES, FXColorSelector::onCmdNames),
    FXMAPFUNC(SEL_COMMAND, ID_COLORSEL_WELL, FXColorSelector::onCmdWell),
    FXMAPFUNC(SEL_CHANGED, ID_COLORSEL_WELL, FXColorSelector::onChgWell),
    FXMAPFUNCS(SEL_COMMAND, ID_COLORSEL_CUSTOM_FIRST, ID_COLORSEL_CUSTOM_LAST,
               FXColorSelector::onCmdCustomWell),
    FXMAPFUNCS(SEL_CHANGED, ID_COLORSEL_CUSTOM_FIRST, ID_COLORSEL_CUSTOM_LAST,
               FXColorSelector::onChgCustomWell),
    FXMAPFUNC(SEL_COMMAND, ID_COLORSEL_PANES, FXColorSelector::onCmdPanes),
    FXMAPFUNC(SEL_COMMAND, ID_COLORSEL_PICK, FXColorSelector::onCmdPick),
    FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXColorSelector::onCmdSetValue),
    FXMAPFUNC(SEL_COMMAND, ID_COLORSEL_COLOR, FXColorSelector::onColor),
    FXMAPFUNC(SEL_CHANGED, ID_COLORSEL_COLOR, FXColorSelector::onColor),
};

// Section and key under which onCmdPanes stores the current tab and create reads it back.
const char16_t kSection[] = u"SETTINGS";
const char16_t kActivePane[] = u"activecolorpane";

// A key's position is the well's index in custom_. Reordering the keys would give users' stored
// colours to other wells.
const char16_t* const kWellKeys[FXColorSelector::kCustomWells] = {
    u"wella", u"wellb", u"wellc", u"welld", u"welle", u"wellf", u"wellg", u"wellh",
    u"welli", u"wellj", u"wellk", u"welll", u"wellm", u"welln", u"wello", u"wellp",
    u"wellq", u"wellr", u"wells", u"wellt", u"wellu", u"wellv", u"wellw", u"wellx"};

// Wells i to p; q to x repeat them.
const FXColor kWellColors[16] = {
    fxrgb(255, 255, 255), fxrgb(0, 0, 0),     fxrgb(255, 0, 0),   fxrgb(0, 255, 0),
    fxrgb(0, 0, 255),     fxrgb(0, 0, 255),   fxrgb(255, 255, 0), fxrgb(0, 255, 255),
    fxrgb(255, 0, 255),   fxrgb(128, 0, 0),   fxrgb(0, 128, 0),   fxrgb(0, 0, 128),
    fxrgb(128, 128, 0),   fxrgb(128, 0, 128), fxrgb(0, 128, 128), fxrgb(0, 128, 128)};

// Icons of the picker and of the five tabs: wheel, RGB, HSV, CMY, names.
enum Icon { kPickerIcon, kWheelIcon, kRgbIcon, kHsvIcon, kCmyIcon, kListIcon };

// The icons' options: with alpha.
constexpr uint32_t kIconOptions = 8;

// The panels' row labels and ranges, by panel and component.
const char16_t* const kRowLabels[3][4] = {{u"Red:", u"Green:", u"Blue:", u"Alpha:"},
                                          {u"Hue:", u"Saturation:", u"Value:", u"Alpha:"},
                                          {u"Cyan:", u"Magenta:", u"Yellow:", u"Alpha:"}};
// Hue slides in whole degrees, saturation and value in thousandths, the rest in byte steps. The
// hue, saturation and value figures must agree with kHsvSliderScale.
const int32_t kSliderHigh[3][3] = {{255, 255, 255}, {360, 1000, 1000}, {255, 255, 255}};
// Indexed by panel in the order RGB, HSV, CMY, as are the row labels, the ranges and the text ids.
const uint32_t kSliderIds[3] = {ID_COLORSEL_RGB_SLIDER, ID_COLORSEL_HSV_SLIDER,
                                ID_COLORSEL_CMY_SLIDER};
const uint32_t kTextIds[3] = {ID_COLORSEL_RGB_TEXT, ID_COLORSEL_HSV_TEXT, ID_COLORSEL_CMY_TEXT};

// The hue, saturation and value rows: slider steps and text units per float unit, and the
// highest value the text may hold.
const float kHsvSliderScale[3] = {1.0f, 1000.0f, 1000.0f};
// Saturation and value are typed as percentages: 0.25 shows as 25.0 in the field and stands at 250
// on the slider.
const float kHsvTextScale[3] = {1.0f, 100.0f, 100.0f};
const double kHsvTextHigh[3] = {360.0, 100.0, 100.0};

// The colour itself travels in the pointer's bits, so the receiver must cast it back and not
// dereference it.
void* AsArgument(FXColor color) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(color));
}

// The reverse for integers carried in the pointer: the value is narrowed to 32 bits, and a
// negative one such as -1 survives.
int32_t IntArgument(void* argument) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
}

// A typed or slid number held inside its row's range; NaN counts as 0.
double Clamped(double value, double high) {
    // Tested first because std::clamp would hand a NaN straight back.
    if (std::isnan(value)) {
        return 0.0;
    }
    return std::clamp(value, 0.0, high);
}

// The number a text field holds (its real value).
double TextValue(FXObject* sender, const FXObject* self) {
    // Starts at 0 so that a sender that does not answer the query gives a defined number.
    double value = 0.0;
    (void)sender->handle(const_cast<FXObject*>(self), FXSEL(SEL_COMMAND, ID_GETREALVALUE), &value);
    return value;
}

void SetText(FXObject* sender, FXObject* self, float value) {
    FXString text;
    // One decimal place, so a component of 0.5 reads 127.5 in the field although its slider stands
    // at 127.
    text.format(u"%.*f", 1, static_cast<double>(value));
    (void)sender->handle(self, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &text);
}

// Packers start hidden; the selector's own frames, rows and pages are shown (the tab book then
// hides the pages of the tabs that are not current).
void ShowPackers(FXWindow* window) {
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        // Other children are neither shown nor searched, so the walk goes down through packers
        // alone.
        if (dynamic_cast<FXPacker*>(child) != nullptr) {
            child->show();
            ShowPackers(child);
        }
    }
}

// The message carries the address of an integer, and the by-value parameter provides one for the
// length of the call.
void SetInt(FXObject* sender, FXObject* self, int32_t value) {
    (void)sender->handle(self, FXSEL(SEL_COMMAND, ID_SETINTVALUE), &value);
}

}  // namespace

FXIMPLEMENT(FXColorSelector, FXPacker, FXColorSelectorMap, ARRAYNUMBER(FXColorSelectorMap))

FXColor FXColorSelector::defaultWellColor(int index) {
    // The index must be 0 to 23. 0 to 15 read the table directly and 16 to 23 fall back by 8, so
    // 16 gives entry 8 and 23 gives entry 15.
    return kWellColors[index < 16 ? index : index - 8];
}

FXColorSelector::FXColorSelector(FXComposite* parent, FXObject* target, uint32_t message,
                                 uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXPacker(parent, options, x, y, w, h, 4, 4, 4, 4, 4, 4) {
    setTarget(target);
    setSelector(message);
    // Builds the children with the selector as their target, so what they send arrives through the
    // map above.
    build();
}

// Children are laid out in the order they are created, so moving a block here also moves it on
// screen.
void FXColorSelector::build() {
    FXApp* app = getApp();
    // The Icon enumerators are the indices into both icons_ and the art table, so the two orders
    // have to stay the same.
    for (int i = 0; i < 6; ++i) {
        icons_[i] = app->getIcon(fxColorSelectorArt[i].data, fxColorSelectorArt[i].size,
                                 kIconOptions, 0xFF000000u);
    }
    // From the bottom edge upwards: the buttons, a separator, the custom wells.
    auto* buttons = new FXHorizontalFrame(
        this, LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X | PACK_UNIFORM_WIDTH, 0, 0, 0, 0, 20, 20, 2, 2);
    const uint32_t buttonOptions =
        FRAME_RAISED | FRAME_DOUBLE_RAISED | LAYOUT_RIGHT | LAYOUT_CENTER_Y;
    // Both buttons start without a target, and whoever owns the selector connects them, as
    // FXColorDialog does. They are packed from the right, so Cancel, made first, stands outermost.
    cancel_ = new FXButton(buttons, u"&Cancel", nullptr, nullptr, 0, buttonOptions, 0, 0, 0, 0, 20,
                           20, 2, 2);
    accept_ =
        new FXButton(buttons, u"&Accept", nullptr, nullptr, 0,
                     buttonOptions | BUTTON_DEFAULT | BUTTON_INITIAL, 0, 0, 0, 0, 20, 20, 2, 2);
    new FXHorizontalSeparator(this, SEPARATOR_GROOVE | LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X);
    auto* wells = new FXHorizontalFrame(this, LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0);
    for (int i = 0; i < kCustomWells; ++i) {
        // The id is the first custom id plus the index; the custom well handlers subtract it again
        // to find the well and its registry key.
        custom_[i] = new FXColorWell(
            wells, defaultWellColor(i), this, ID_COLORSEL_CUSTOM_FIRST + static_cast<uint32_t>(i),
            LAYOUT_CENTER_X | LAYOUT_CENTER_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 16, 16,
            0, 0, 0, 0);
    }
    // The picker and the current colour on the left, the panels filling the rest.
    auto* main =
        new FXHorizontalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    auto* left = new FXVerticalFrame(main, LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    picker_ = new FXPicker(left, u"\tPick color", icons_[kPickerIcon], this, ID_COLORSEL_PICK,
                           FRAME_RAISED | FRAME_DOUBLE_RAISED | JUSTIFY_LEFT | JUSTIFY_RIGHT |
                               JUSTIFY_TOP | JUSTIFY_BOTTOM | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT,
                           0, 0, 56, 32, 0, 0, 0, 0);
    // This well holds the selector's current colour, not just a picture of it: getRGBA and the
    // opaque-only setting both read it.
    well_ = new FXColorWell(left, fxrgba(0, 0, 0, 255), this, ID_COLORSEL_WELL,
                            COLORWELL_NODIALOG | LAYOUT_FILL_Y | LAYOUT_FIX_WIDTH, 0, 0, 64, 0, 0,
                            0, 0, 0);
    panes_ = new FXTabBook(main, this, ID_COLORSEL_PANES,
                           LAYOUT_FILL_X | LAYOUT_FILL_Y | LAYOUT_RIGHT, 0, 0, 0, 0, 0, 0, 0, 0);

    // A tab book pairs its children by position, so each tab item must be followed directly by its
    // page.
    new FXTabItem(panes_, u"Wheel", icons_[kWheelIcon]);
    auto* dialPage = new FXHorizontalFrame(
        panes_, FRAME_RAISED | FRAME_DOUBLE_RAISED | LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 4,
        4, 4, 4, 4, 4);
    wheel_ = new FXColorWheel(dialPage, this, ID_COLORSEL_WHEEL,
                              LAYOUT_FILL_X | LAYOUT_FILL_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT,
                              0, 0, 104, 104, 0, 0, 0, 0);
    bar_ = new FXColorBar(dialPage, this, ID_COLORSEL_BAR,
                          COLORBAR_VERTICAL | LAYOUT_FILL_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT,
                          0, 0, 30, 104, 0, 0, 0, 0);

    const char16_t* const captions[3] = {u"RGB", u"HSV", u"CMY"};
    // The loop counter picks the caption, the icon after kRgbIcon and the Panel value, so all
    // three must keep the order RGB, HSV, CMY.
    for (int panel = 0; panel < 3; ++panel) {
        new FXTabItem(panes_, captions[panel], icons_[kRgbIcon + panel]);
        auto* page = new FXVerticalFrame(
            panes_, FRAME_RAISED | FRAME_DOUBLE_RAISED | LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0,
            4, 4, 4, 4, 4, 4);
        buildSliderPanel(page, static_cast<Panel>(panel));
    }

    new FXTabItem(panes_, u"Names", icons_[kListIcon]);
    auto* namePage = new FXHorizontalFrame(
        panes_, FRAME_RAISED | FRAME_DOUBLE_RAISED | LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 4,
        4, 4, 4, 4, 4);
    names_ = new FXList(namePage, 6, this, ID_COLORSEL_NAMES,
                        LIST_BROWSESELECT | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    const FXColorName* table = fxcolornames();
    // The names go in by table order because onCmdNames uses the list index to look up the colour;
    // sorting the list would break that link.
    for (int32_t i = 0; i < kColorNameCount; ++i) {
        (void)names_->appendItem(table[i].name);
    }
    // Runs after everything is built, since it can show just the packers that exist by then.
    ShowPackers(this);
    accept_->setFocus();
}

// Builds one panel of four rows, each a label, a text field and a slider. The matrix has three
// columns and is filled in creation order, so the three must be made in this sequence.
void FXColorSelector::buildSliderPanel(FXComposite* page, Panel panel) {
    auto* rows =
        new FXMatrix(page, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    for (int c = 0; c < 4; ++c) {
        // The fourth row is alpha. It uses the same ids in all three panels, so one set of
        // handlers serves the three copies.
        const bool alpha = c == 3;
        auto* label = new FXLabel(rows, kRowLabels[panel][c], nullptr,
                                  JUSTIFY_LEFT | LAYOUT_CENTER_Y | LAYOUT_FILL_COLUMN);
        // The alpha label alone gets a target: its update message lets onUpdAlphaLabel hide it
        // when the colour must stay opaque.
        if (alpha) {
            label->setTarget(this);
            label->setSelector(ID_COLORSEL_ALPHA_LABEL);
        }
        labels_[panel][c] = label;
        // For example, the saturation row, component 1 of the HSV panel, gets ID_COLORSEL_HSV_TEXT
        // + 1, which its handler turns back into 1.
        const uint32_t textId =
            alpha ? ID_COLORSEL_ALPHA_TEXT : kTextIds[panel] + static_cast<uint32_t>(c);
        fields_[panel][c] = new FXTextField(rows, 5, this, textId,
                                            TEXTFIELD_REAL | FRAME_SUNKEN | FRAME_DOUBLE_SUNKEN |
                                                LAYOUT_CENTER_Y | LAYOUT_FILL_ROW);
        const uint32_t sliderId =
            alpha ? ID_COLORSEL_ALPHA_SLIDER : kSliderIds[panel] + static_cast<uint32_t>(c);
        auto* slider =
            new FXSlider(rows, this, sliderId,
                         LAYOUT_CENTER_Y | LAYOUT_FILL_X | LAYOUT_FILL_COLUMN | LAYOUT_FILL_ROW, 0,
                         0, 0, 0, 0, 0, 0, 0);
        // The range must match what the handlers divide by, or the ends of the slider would not
        // reach 0 and 1.
        slider->setRange(0, alpha ? 255 : kSliderHigh[panel][c]);
        sliders_[panel][c] = slider;
    }
}

FXColorSelector::~FXColorSelector() {
    for (FXIcon*& icon : icons_) {
        if (icon != nullptr) {
            // The icons came from the application through getIcon, so they are handed back to it
            // and not deleted here.
            getApp()->deleteResource(icon);
        }
        icon = nullptr;
    }
    // These are child windows; their pointers are cleared without a delete.
    panes_ = nullptr;
    well_ = nullptr;
    names_ = nullptr;
    bar_ = nullptr;
    wheel_ = nullptr;
    picker_ = nullptr;
    accept_ = nullptr;
    cancel_ = nullptr;
}

void FXColorSelector::create() {
    FXPacker::create();
    for (FXIcon* icon : icons_) {
        fxcreatepart(icon);
    }
    FXRegistry* registry = getApp()->reg();
    // Without a registry the wells keep the default colours they were built with and the tab is
    // left alone.
    if (registry == nullptr) {
        return;
    }
    for (int i = 0; i < kCustomWells; ++i) {
        // A key with no stored entry falls back to the well's default colour.
        custom_[i]->setRGBA(registry->readColorEntry(kSection, kWellKeys[i], defaultWellColor(i)));
    }
    const int32_t pane = registry->readIntEntry(kSection, kActivePane, 0);
    // The stored number may be anything, so it is forced onto an existing tab: -1 becomes 0 and a
    // number too large becomes the last one.
    panes_->setCurrent(std::clamp(pane, 0, kPanes - 1));
}

// The order written here is the stream format, and load repeats it step by step. A new field has
// to be added at the same place in both.
void FXColorSelector::save(FXStream& store) const {
    FXPacker::save(store);
    store.saveObject(panes_);
    store.saveObject(well_);
    store.saveObject(names_);
    store.saveObject(bar_);
    store.saveObject(wheel_);
    store.saveObject(picker_);
    for (int p = 0; p < 3; ++p) {
        for (int c = 0; c < 4; ++c) {
            store.saveObject(sliders_[p][c]);
            store.saveObject(fields_[p][c]);
            store.saveObject(labels_[p][c]);
        }
    }
    for (const FXColorWell* well : custom_) {
        store.saveObject(well);
    }
    store.saveObject(accept_);
    store.saveObject(cancel_);
    // The floats are stored beside the well because they hold more than its bytes, such as the hue
    // of a grey, which cannot be recovered from the colour.
    fxsavefloats(store, rgba_, 4);
    fxsavefloats(store, hsva_, 4);
}

void FXColorSelector::load(FXStream& store) {
    FXPacker::load(store);
    fxloadobject(store, panes_);
    fxloadobject(store, well_);
    fxloadobject(store, names_);
    fxloadobject(store, bar_);
    fxloadobject(store, wheel_);
    fxloadobject(store, picker_);
    // Same nesting as in save: by panel, then by component, with slider, field and label in turn.
    for (int p = 0; p < 3; ++p) {
        for (int c = 0; c < 4; ++c) {
            fxloadobject(store, sliders_[p][c]);
            fxloadobject(store, fields_[p][c]);
            fxloadobject(store, labels_[p][c]);
        }
    }
    for (FXColorWell*& well : custom_) {
        fxloadobject(store, well);
    }
    fxloadobject(store, accept_);
    fxloadobject(store, cancel_);
    fxloadfloats(store, rgba_, 4);
    fxloadfloats(store, hsva_, 4);
}

// ---- The colour ----

FXColor FXColorSelector::getRGBA() const {
    return well_->getRGBA();
}

void FXColorSelector::setRGBA(FXColor color) {
    // Setting the present colour again leaves the floats alone. Otherwise a hue chosen while the
    // colour is black or grey would be lost, since the bytes carry no hue.
    if (color == well_->getRGBA()) {
        return;
    }
    // Sends no message to the target from here; callers that must report the change follow up with
    // tellSelf.
    floatsFrom(color);
    well_->setRGBA(color);
}

void FXColorSelector::floatsFrom(FXColor color) {
    rgba_[0] = fxredval(color) / 255.0f;
    rgba_[1] = fxgreenval(color) / 255.0f;
    rgba_[2] = fxblueval(color) / 255.0f;
    // Alpha belongs to neither conversion, so it is copied into both arrays here.
    rgba_[3] = hsva_[3] = fxalphaval(color) / 255.0f;
    hsvFromRgb();
}

// Forces the alpha byte to 255 in opaque-only mode, so 0x80204060 becomes 0xFF204060; otherwise
// the colour passes unchanged.
FXColor FXColorSelector::allowed(FXColor color) const {
    return isOpaqueOnly() ? color | 0xFF000000u : color;
}

bool FXColorSelector::isOpaqueOnly() const {
    // The setting is kept in the well alone, so there is no second copy to hold in step.
    return well_->isOpaqueOnly();
}

void FXColorSelector::setOpaqueOnly(bool only) {
    if (!only) {
        // Lifting the limit leaves the colour as it is; the alpha made opaque earlier is not
        // brought back.
        well_->setOpaqueOnly(false);
        return;
    }
    const FXColor opaque = well_->getRGBA() | 0xFF000000u;
    setRGBA(opaque);
    // The well may have taken the opaque colour itself already; the floats follow it.
    well_->setOpaqueOnly(true);
    rgba_[3] = hsva_[3] = 1.0f;
}

void FXColorSelector::hsvFromRgb() {
    // Converts the three colour components; the alpha in slot 3 is left to the callers.
    fxrgb_to_hsv(hsva_[0], hsva_[1], hsva_[2], rgba_[0], rgba_[1], rgba_[2]);
}

void FXColorSelector::rgbFromHsv() {
    fxhsv_to_rgb(rgba_[0], rgba_[1], rgba_[2], hsva_[0], hsva_[1], hsva_[2]);
}

int32_t FXColorSelector::fromRgb(FXSelector selector) {
    // The order is fixed: the well must have the new bytes before tellSelf, because onColor sends
    // the target the well's colour, not the floats.
    hsvFromRgb();
    updateWell();
    return tellSelf(selector);
}

int32_t FXColorSelector::fromHsv(FXSelector selector) {
    // The mirror of fromRgb. The HSV floats stay exactly as entered, so a hue survives even when
    // saturation or value is 0.
    rgbFromHsv();
    updateWell();
    return tellSelf(selector);
}

void FXColorSelector::updateWell() {
    // Bytes are truncated, not rounded: 0.5 times 255 is 127.5 and is stored as 127. The floats
    // keep the finer number.
    well_->setRGBA(fxrgba(fxcomponentbyte(rgba_[0]), fxcomponentbyte(rgba_[1]),
                          fxcomponentbyte(rgba_[2]), fxcomponentbyte(rgba_[3])));
}

// Keeps the message type and replaces the id, so a changed message during a drag stays changed and
// a command stays a command. Going through handle brings it to onColor by the map.
int32_t FXColorSelector::tellSelf(FXSelector selector) {
    (void)handle(this, FXSEL(FXSELTYPE(selector), ID_COLORSEL_COLOR), nullptr);
    return 1;
}

int32_t FXColorSelector::onColor(FXObject*, FXSelector selector, void*) {
    // With no target the message still counts as handled.
    if (getTarget() == nullptr) {
        return 1;
    }
    (void)getTarget()->handle(this, FXSEL(FXSELTYPE(selector), getSelector()),
                              AsArgument(well_->getRGBA()));
    return 1;
}

// ---- Update: the controls show the floats ----

int32_t FXColorSelector::onUpdWheel(FXObject*, FXSelector, void*) {
    // The value is not handed to the wheel, which is given hue and saturation alone.
    wheel_->setHue(hsva_[0]);
    wheel_->setSat(hsva_[1]);
    return 1;
}

int32_t FXColorSelector::onUpdBar(FXObject*, FXSelector, void*) {
    // The bar's setters return early when nothing differs, so repeated updates neither render nor
    // repaint it.
    bar_->setHue(hsva_[0]);
    bar_->setSat(hsva_[1]);
    bar_->setVal(hsva_[2]);
    return 1;
}

int32_t FXColorSelector::onUpdRGBSlider(FXObject* sender, FXSelector selector, void*) {
    // The map lets just three ids through, so the component is 0, 1 or 2 and alpha has its own
    // handler.
    const uint32_t c = FXSELID(selector) - ID_COLORSEL_RGB_SLIDER;
    // Truncated like the well's bytes, so slider and stored colour agree: 0.5 gives 127 in both.
    SetInt(sender, this, static_cast<int32_t>(rgba_[c] * 255.0f));
    return 1;
}

int32_t FXColorSelector::onUpdRGBText(FXObject* sender, FXSelector selector, void*) {
    const uint32_t c = FXSELID(selector) - ID_COLORSEL_RGB_TEXT;
    SetText(sender, this, rgba_[c] * 255.0f);
    return 1;
}

int32_t FXColorSelector::onUpdHSVSlider(FXObject* sender, FXSelector selector, void*) {
    const uint32_t c = FXSELID(selector) - ID_COLORSEL_HSV_SLIDER;
    // With the scales above, a hue of 200.7 puts the slider at 200 and a saturation of 0.25 puts
    // it at 250.
    SetInt(sender, this, static_cast<int32_t>(hsva_[c] * kHsvSliderScale[c]));
    return 1;
}

int32_t FXColorSelector::onUpdHSVText(FXObject* sender, FXSelector selector, void*) {
    const uint32_t c = FXSELID(selector) - ID_COLORSEL_HSV_TEXT;
    SetText(sender, this, hsva_[c] * kHsvTextScale[c]);
    return 1;
}

int32_t FXColorSelector::onUpdCMYSlider(FXObject* sender, FXSelector selector, void*) {
    const uint32_t c = FXSELID(selector) - ID_COLORSEL_CMY_SLIDER;
    // Cyan, magenta and yellow are not stored; each is the complement of red, green or blue. A red
    // of 1.0 shows as cyan 0, and a red of 0.5 as 127.
    SetInt(sender, this, static_cast<int32_t>(255.0f - rgba_[c] * 255.0f));
    return 1;
}

int32_t FXColorSelector::onUpdCMYText(FXObject* sender, FXSelector selector, void*) {
    const uint32_t c = FXSELID(selector) - ID_COLORSEL_CMY_TEXT;
    SetText(sender, this, 255.0f - rgba_[c] * 255.0f);
    return 1;
}

int32_t FXColorSelector::onUpdAlphaSlider(FXObject* sender, FXSelector, void*) {
    // In opaque-only mode the slider's number is left alone, as the control is about to be hidden.
    if (!isOpaqueOnly()) {
        SetInt(sender, this, static_cast<int32_t>(rgba_[3] * 255.0f));
    }
    // The selector passed is 0 because onUpdAlphaLabel ignores it and acts on the sender.
    return onUpdAlphaLabel(sender, 0, nullptr);
}

int32_t FXColorSelector::onUpdAlphaText(FXObject* sender, FXSelector, void*) {
    if (!isOpaqueOnly()) {
        SetText(sender, this, rgba_[3] * 255.0f);
    }
    return onUpdAlphaLabel(sender, 0, nullptr);
}

// Hides or shows whichever control asked, so the label, the field and the slider of an alpha row
// come and go together.
int32_t FXColorSelector::onUpdAlphaLabel(FXObject* sender, FXSelector, void*) {
    (void)sender->handle(this, FXSEL(SEL_COMMAND, isOpaqueOnly() ? ID_HIDE : ID_SHOW), nullptr);
    return 1;
}

// ---- Commands: a control changed the colour ----
//
// Every number a control hands over is held inside its row's range first (NaN as 0), so a
// typed 300, "1e9" or "nan" cannot carry a float outside 0..1 into the byte conversion.

int32_t FXColorSelector::onCmdRGBSlider(FXObject*, FXSelector selector, void* argument) {
    const uint32_t c = FXSELID(selector) - ID_COLORSEL_RGB_SLIDER;
    // The slider's position arrives in the argument itself: 51 becomes 0.2. Just this component
    // changes before the HSV floats are derived again.
    rgba_[c] = static_cast<float>(Clamped(IntArgument(argument), 255.0) / 255.0);
    return fromRgb(selector);
}

int32_t FXColorSelector::onCmdRGBText(FXObject* sender, FXSelector selector, void*) {
    const uint32_t c = FXSELID(selector) - ID_COLORSEL_RGB_TEXT;
    // A text field's number is asked of the sender, since the argument is not used. A typed 300 is
    // held at 255 and becomes 1.0.
    rgba_[c] = static_cast<float>(Clamped(TextValue(sender, this), 255.0) / 255.0);
    // The id given is 0 because tellSelf uses the message type alone.
    return fromRgb(FXSEL(SEL_COMMAND, 0));
}

int32_t FXColorSelector::onCmdHSVSlider(FXObject*, FXSelector selector, void* argument) {
    const uint32_t c = FXSELID(selector) - ID_COLORSEL_HSV_SLIDER;
    const double high = kSliderHigh[kHsv][c];
    // The limit is the slider's own top, so 250 of 1000 becomes 0.25 and a hue of 360 stays 360.
    hsva_[c] = static_cast<float>(Clamped(IntArgument(argument), high) / kHsvSliderScale[c]);
    return fromHsv(selector);
}

int32_t FXColorSelector::onCmdHSVText(FXObject* sender, FXSelector selector, void*) {
    const uint32_t c = FXSELID(selector) - ID_COLORSEL_HSV_TEXT;
    // A typed saturation of 25 becomes 0.25, and anything above 100 is held at 1.0.
    hsva_[c] =
        static_cast<float>(Clamped(TextValue(sender, this), kHsvTextHigh[c]) / kHsvTextScale[c]);
    return fromHsv(FXSEL(SEL_COMMAND, 0));
}

int32_t FXColorSelector::onCmdCMYSlider(FXObject*, FXSelector selector, void* argument) {
    const uint32_t c = FXSELID(selector) - ID_COLORSEL_CMY_SLIDER;
    // The complement goes into the RGB float: cyan 255 gives red 0.0 and cyan 0 gives red 1.0.
    rgba_[c] = static_cast<float>(1.0 - Clamped(IntArgument(argument), 255.0) / 255.0);
    hsva_[3] = rgba_[3];
    return fromRgb(selector);
}

int32_t FXColorSelector::onCmdCMYText(FXObject* sender, FXSelector selector, void*) {
    const uint32_t c = FXSELID(selector) - ID_COLORSEL_CMY_TEXT;
    // Same complement from typed text: cyan 51 gives a red of 0.8.
    rgba_[c] = static_cast<float>(1.0 - Clamped(TextValue(sender, this), 255.0) / 255.0);
    hsva_[3] = rgba_[3];
    return fromRgb(FXSEL(SEL_COMMAND, 0));
}

int32_t FXColorSelector::onCmdWheel(FXObject*, FXSelector selector, void*) {
    // Read from the wheel, not from the argument; the value in slot 2 stays, so moving over the
    // wheel keeps the brightness.
    hsva_[0] = wheel_->getHue();
    hsva_[1] = wheel_->getSat();
    return fromHsv(selector);
}

int32_t FXColorSelector::onCmdBar(FXObject*, FXSelector selector, void*) {
    // Hue and saturation are taken along with the value, so all three floats match what the bar
    // shows.
    hsva_[0] = bar_->getHue();
    hsva_[1] = bar_->getSat();
    hsva_[2] = bar_->getVal();
    return fromHsv(selector);
}

int32_t FXColorSelector::onCmdAlphaSlider(FXObject* sender, FXSelector selector, void*) {
    // Unlike the colour sliders, this handler asks the sender for its position and ignores the
    // argument.
    int32_t value = 0;
    (void)sender->handle(this, FXSEL(SEL_COMMAND, ID_GETINTVALUE), &value);
    // Alpha takes no part in the RGB and HSV conversion, so both copies are written and the well
    // updated without going through fromRgb.
    rgba_[3] = hsva_[3] = static_cast<float>(Clamped(value, 255.0) / 255.0);
    updateWell();
    return tellSelf(selector);
}

int32_t FXColorSelector::onCmdAlphaText(FXObject* sender, FXSelector, void*) {
    rgba_[3] = hsva_[3] = static_cast<float>(Clamped(TextValue(sender, this), 255.0) / 255.0);
    updateWell();
    return tellSelf(FXSEL(SEL_COMMAND, 0));
}

int32_t FXColorSelector::onCmdNames(FXObject*, FXSelector, void* argument) {
    const int32_t index = IntArgument(argument);
    // An index outside the table, such as -1, is accepted without changing the colour or telling
    // the target.
    if (index < 0 || index >= kColorNameCount) {
        return 1;
    }
    // Written to the floats directly and not through setRGBA, so they are derived afresh even if
    // the colour is the one already shown.
    floatsFrom(allowed(fxcolornames()[index].color));
    updateWell();
    return tellSelf(FXSEL(SEL_COMMAND, 0));
}

int32_t FXColorSelector::onCmdWell(FXObject*, FXSelector, void*) {
    // The floats were left to onChgWell; this step just announces the colour the well holds.
    return tellSelf(FXSEL(SEL_COMMAND, 0));
}

int32_t FXColorSelector::onChgWell(FXObject*, FXSelector, void* argument) {
    // The new colour is the argument. The floats follow it, but the target is not told from here.
    floatsFrom(allowed(static_cast<FXColor>(reinterpret_cast<uintptr_t>(argument))));
    return 1;
}

// Only the 24 wells, 62 to 85, answer here: an id past the last well names no well.
int32_t FXColorSelector::onCmdCustomWell(FXObject*, FXSelector selector, void*) {
    const uint32_t index = FXSELID(selector) - ID_COLORSEL_CUSTOM_FIRST;
    // A custom well's command makes its colour the current one, and the target gets a command even
    // if the colour was already the same.
    setRGBA(allowed(custom_[index]->getRGBA()));
    return tellSelf(FXSEL(SEL_COMMAND, 0));
}

int32_t FXColorSelector::onChgCustomWell(FXObject*, FXSelector selector, void*) {
    const uint32_t index = FXSELID(selector) - ID_COLORSEL_CUSTOM_FIRST;
    // Stores an edited custom colour at once, under the key create reads on the next start. The
    // current colour is not touched.
    if (FXRegistry* registry = getApp()->reg()) {
        (void)registry->writeColorEntry(kSection, kWellKeys[index], custom_[index]->getRGBA());
    }
    return 1;
}

int32_t FXColorSelector::onCmdPanes(FXObject*, FXSelector, void* argument) {
    // Remembers the tab by its index, which create clamps when it reads it back.
    if (FXRegistry* registry = getApp()->reg()) {
        (void)registry->writeIntEntry(kSection, kActivePane, IntArgument(argument));
    }
    return 1;
}

int32_t FXColorSelector::onCmdPick(FXObject*, FXSelector, void* argument) {
    const auto* point = static_cast<const FXPoint*>(argument);
    // Declared outside the block so that the paint scope on the root window has ended before
    // setRGBA and the target's handler run.
    FXColor color = 0;
    {
        // The root's tree context: the pixel as the screen shows it, over whichever window.
        FXPaintScope screen(getApp()->core()->getRootWindow());
        screen->setContextSource(false);
        color = screen->readPixel(point->x, point->y);
    }
    // The screen has no alpha: what it shows is opaque.
    setRGBA(color | 0xFF000000u);
    // The target gets a command for each pick, even when the pixel has the colour already set.
    return tellSelf(FXSEL(SEL_COMMAND, 0));
}

int32_t FXColorSelector::onCmdSetValue(FXObject*, FXSelector, void* argument) {
    // Sets the colour by message, with the packed colour as the argument; unlike the control
    // handlers, it does not call tellSelf.
    setRGBA(static_cast<FXColor>(reinterpret_cast<uintptr_t>(argument)));
    return 1;
}
