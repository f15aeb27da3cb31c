// The font configuration "fonts.xml": rules that rewrite a font request before a font is made.
// It is looked for in the working directory, then among the resources (which hold none). Loaded
// once when the display opens and freed when it closes; used in the GUI thread only.
//
//   <fonts>
//     <substitute>                       only the first one counts
//       <font face="Helvetica" .../>     a face (missing or empty: every face) and its rewrite
//     </substitute>
//     <font face="Roman" file="..." metrics="..." size="12" weight="bold" type="qmf">
//       <switch by="size">               or by="weight" (keys "regular", "bold")
//         <case value="12"><font weight="bold"/></case>
//         <default><font .../></default>
//       </switch>
//     </font>
//   </fonts>
#pragma once

#include "graphics/font/gr_font.h"

// Loads the file when there is one, then registers font type 0 (the built-in bitmap fonts).
// True even when the file is missing or does not parse (the reason goes to standard error).
[[nodiscard]] bool GrLoadFontConfig();

// Rewrites `request` (a copy of `asked`, the caller's request) by the configuration: the first
// matching substitution, then the face's definition. False, with a warning on standard error,
// when there is no configuration or the resulting face has no definition.
[[nodiscard]] bool GrApplyFontSubstitution(GrFontDesc& request, const GrFontDesc& asked);

// True while a configuration document is loaded.
[[nodiscard]] bool GrFontConfigLoaded();

// Frees the configuration.
void GrFreeFontConfig();
