// FXColorSelector: the colour chooser inside the colour dialog. It edits one colour with alpha,
// kept both as red, green, blue, alpha and as hue, saturation, value, alpha floats, through five
// panels in a tab book: a hue and saturation wheel with a value bar, rows of a label, a text
// field and a slider for each of red, green, blue; hue, saturation, value; and cyan, magenta,
// yellow (each panel with an alpha row), and a list of named colours. Below them are 24 custom
// colour wells kept in the application's registry, a picker that takes the colour of a point
// of the screen, the well of the current colour, and the Accept and Cancel buttons.
//
// The selector tells its target of every change, with its own message id and the current colour
// as the argument: changed while a control is being moved, command when a change is made.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"
#include "toolkit/paint/fx_color.h"

class FXButton;
class FXColorBar;
class FXColorWell;
class FXColorWheel;
class FXIcon;
class FXLabel;
class FXList;
class FXPicker;
class FXSlider;
class FXTabBook;
class FXTextField;

// The selector's controls by message id.
inline constexpr uint32_t ID_COLORSEL_CUSTOM_FIRST = 62;
inline constexpr uint32_t ID_COLORSEL_CUSTOM_LAST = 85;
inline constexpr uint32_t ID_COLORSEL_RGB_SLIDER = 87;  // red, green, blue: 87 to 89
inline constexpr uint32_t ID_COLORSEL_RGB_TEXT = 90;    // 90 to 92
inline constexpr uint32_t ID_COLORSEL_HSV_SLIDER = 93;  // hue, saturation, value: 93 to 95
inline constexpr uint32_t ID_COLORSEL_HSV_TEXT = 96;    // 96 to 98
inline constexpr uint32_t ID_COLORSEL_CMY_SLIDER = 99;  // cyan, magenta, yellow: 99 to 101
inline constexpr uint32_t ID_COLORSEL_CMY_TEXT = 102;   // 102 to 104
inline constexpr uint32_t ID_COLORSEL_WHEEL = 105;
inline constexpr uint32_t ID_COLORSEL_BAR = 106;
inline constexpr uint32_t ID_COLORSEL_NAMES = 107;
inline constexpr uint32_t ID_COLORSEL_WELL = 108;
inline constexpr uint32_t ID_COLORSEL_COLOR = 109;
inline constexpr uint32_t ID_COLORSEL_PANES = 110;
inline constexpr uint32_t ID_COLORSEL_ALPHA_SLIDER = 111;
inline constexpr uint32_t ID_COLORSEL_ALPHA_TEXT = 112;
inline constexpr uint32_t ID_COLORSEL_ALPHA_LABEL = 113;
inline constexpr uint32_t ID_COLORSEL_PICK = 114;

class FXColorSelector : public FXPacker {
    FXDECLARE(FXColorSelector)
public:
    static constexpr int kCustomWells = 24;
    static constexpr int kPanes = 5;
    // The slider panels, in tab order after the wheel.
    enum Panel { kRgb = 0, kHsv = 1, kCmy = 2 };

    FXColorSelector(FXComposite* parent, FXObject* target = nullptr, uint32_t message = 0,
                    uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                    int32_t h = 0);
    ~FXColorSelector() override;

    // Nothing when the colour is the current well's already.
    void setRGBA(FXColor color);
    FXColor getRGBA() const;
    void setOpaqueOnly(bool only);
    bool isOpaqueOnly() const;

    const float* rgba() const { return rgba_; }
    const float* hsva() const { return hsva_; }
    FXTabBook* tabBook() const { return panes_; }
    FXColorWell* currentWell() const { return well_; }
    FXColorWell* customWell(int index) const { return custom_[index]; }
    FXList* nameList() const { return names_; }
    FXColorWheel* wheel() const { return wheel_; }
    FXColorBar* bar() const { return bar_; }
    FXPicker* picker() const { return picker_; }
    // Component 0 to 2 of a panel, or 3 for its alpha row.
    FXSlider* slider(Panel panel, int component) const { return sliders_[panel][component]; }
    FXTextField* field(Panel panel, int component) const { return fields_[panel][component]; }
    FXLabel* label(Panel panel, int component) const { return labels_[panel][component]; }
    FXButton* acceptButton() const { return accept_; }
    FXButton* cancelButton() const { return cancel_; }

    // The colour of a custom well ("wella" to "wellx" in the registry) when the registry has
    // none.
    static FXColor defaultWellColor(int index);

    void create() override;
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    int32_t onUpdWheel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdBar(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdRGBSlider(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdRGBText(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdHSVSlider(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdHSVText(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdCMYSlider(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdCMYText(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdAlphaSlider(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdAlphaText(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdAlphaLabel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdRGBSlider(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdRGBText(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdHSVSlider(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdHSVText(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCMYSlider(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCMYText(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdWheel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdBar(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdAlphaSlider(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdAlphaText(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdNames(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdWell(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChgWell(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCustomWell(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChgCustomWell(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdPanes(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdPick(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onColor(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXColorSelector() = default;

private:
    void build();
    void buildSliderPanel(FXComposite* page, Panel panel);
    // Hue, saturation and value from red, green and blue; red, green and blue from those.
    void hsvFromRgb();
    void rgbFromHsv();
    // The floats from a colour.
    void floatsFrom(FXColor color);
    // The colour made opaque where the selector takes opaque colours only.
    FXColor allowed(FXColor color) const;
    // A control changed red, green or blue (hue, saturation or value): the other floats and
    // the well follow and the selector tells of the change. Answers the message's result.
    int32_t fromRgb(FXSelector selector);
    int32_t fromHsv(FXSelector selector);
    // The current-colour well takes the colour of the floats.
    void updateWell();
    // Tells itself (and through it the target) of the change, as changed or command.
    int32_t tellSelf(FXSelector selector);

    FXTabBook* panes_ = nullptr;
    FXColorWell* well_ = nullptr;
    FXList* names_ = nullptr;
    FXColorBar* bar_ = nullptr;
    FXColorWheel* wheel_ = nullptr;
    FXPicker* picker_ = nullptr;
    FXSlider* sliders_[3][4] = {};
    FXTextField* fields_[3][4] = {};
    FXLabel* labels_[3][4] = {};
    FXColorWell* custom_[kCustomWells] = {};
    FXIcon* icons_[6] = {};
    FXButton* accept_ = nullptr;
    FXButton* cancel_ = nullptr;
    float rgba_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float hsva_[4] = {360.0f, 0.0f, 0.0f, 1.0f};
};
