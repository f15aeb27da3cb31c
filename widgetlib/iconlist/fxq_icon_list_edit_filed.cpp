/*
 * Constructs the in-place label editor as an FXText with fixed options.
 */
#include "widgetlib/iconlist/fxq_icon_list_edit_filed.h"

#include "toolkit/core/fx_selector.h"

// The empty message map leaves message handling to FXText.
FXIMPLEMENT(FXQIconListEditFiled, FXText, nullptr, 0)

FXQIconListEditFiled::FXQIconListEditFiled(FXComposite* parent, FXObject* target, uint32_t message)
    : FXText(parent, target, message, ICONLIST_EDITOR_OPTIONS) {
    setFlags(ICONLIST_EDITOR_WINDOW_FLAG);
}

FXQIconListEditFiled::~FXQIconListEditFiled() = default;
