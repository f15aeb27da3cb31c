// corvalen_artgen: writes the button artwork, the theme's skins, the stock cursors and the desktop
// logo as PNG files into a folder, and as C++ sources that hold the same data as byte arrays,
// which the toolkit builds in (the logo, the wait window's picture and the shell window's
// background and link icon travel in the resource archive instead).
//
//     corvalen_artgen <buttons.cpp> <folder for the PNG files> <toolkit art.cpp>
//     corvalen_artgen --disk-icons <icons.cpp> <folder for the PNG files>
//     corvalen_artgen --graph-pictures <pictures.cpp> <folder for the PNG files>
//     corvalen_artgen --file-icons <icons.cpp> <folder for the PNG files>
// The second form writes the disk views' icon table, the third the graph view's nine pictures;
// the application builds both in.
#include <png.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/button_art.h"
#include "tools/toolkit_art.h"

namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

// The strip as RGBA PNG bytes; empty when libpng fails.
std::vector<uint8_t> Encode(const button_art::Strip& strip) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return {};
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &Append, &Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(strip.width),
                 static_cast<png_uint_32>(strip.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < strip.height; ++y) {
        png_write_row(png, strip.rgba.data() + static_cast<size_t>(y) * strip.width * 4);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

void Array(std::ofstream& out, const std::string& name, const std::vector<uint8_t>& bytes) {
    out << "extern const uint8_t " << name << "[];\n";
    out << "const uint8_t " << name << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(bytes[i]) << ",";
    }
    out << "\n};\n";
    out << "extern const uint32_t " << name << "Size;\n";
    out << "const uint32_t " << name << "Size = " << bytes.size() << ";\n\n";
}

}  // namespace

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "corvalen_artgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// A picture the program holds in its data: its PNG file in the art folder, and its bytes as the
// array `array` in the generated source with the FXArtData `art` over them.
struct HeldPicture {
    const char* file;
    const char* array;
    const char* art;
    toolkit_art::Strip strip;
};

bool WriteHeldPictures(std::ofstream& source, const std::string& folder,
                       const std::vector<HeldPicture>& pictures) {
    for (const HeldPicture& picture : pictures) {
        const std::vector<uint8_t> png = Encode(picture.strip);
        if (png.empty() || !WriteFile(folder + "/" + picture.file, png)) {
            return false;
        }
        Array(source, picture.array, png);
        source << "const FXArtData " << picture.art << " = {" << picture.array << ", "
               << picture.array << "Size};\n\n";
    }
    return true;
}

// A picture that travels in the resource archive: only its PNG file in the art folder.
struct ArchivePicture {
    const char* file;
    toolkit_art::Strip strip;
};

bool WriteArchivePictures(const std::string& folder, const std::vector<ArchivePicture>& pictures) {
    for (const ArchivePicture& picture : pictures) {
        const std::vector<uint8_t> png = Encode(picture.strip);
        if (png.empty() || !WriteFile(folder + "/" + picture.file, png)) {
            return false;
        }
    }
    return true;
}

// A numbered set of pictures held in the program's data: the files <file>N.png, the arrays
// <array>NPng and the table <table>[<size>] over them.
struct NumberedPictures {
    const char* file;
    const char* array;
    const char* table;
    std::string size;
    int count;
    toolkit_art::Strip (*picture)(int);
};

bool WriteNumberedPictures(std::ofstream& source, const std::string& folder,
                           const NumberedPictures& set) {
    for (int i = 0; i < set.count; ++i) {
        const std::vector<uint8_t> png = Encode(set.picture(i));
        if (png.empty() || !WriteFile(folder + "/" + set.file + std::to_string(i) + ".png", png)) {
            return false;
        }
        Array(source, set.array + std::to_string(i) + "Png", png);
    }
    source << "const FXArtData " << set.table << "[" << set.size << "] = {\n";
    for (int i = 0; i < set.count; ++i) {
        source << "    {" << set.array << i << "Png, " << set.array << i << "PngSize},\n";
    }
    source << "};\n";
    return true;
}

// The wizard's pictures: the Help button's icon, held in the program's data, and the banner
// and logo of the About box, archive members.
bool WriteWizardArt(std::ofstream& source, const std::string& folder) {
    const std::vector<uint8_t> help = Encode(toolkit_art::WizardHelpIcon());
    if (help.empty() || !WriteFile(folder + "/wizard_help.png", help)) {
        return false;
    }
    Array(source, "fxWizardHelpIconPng", help);
    source << "const FXArtData fxWizardHelpIconArt = {fxWizardHelpIconPng, "
              "fxWizardHelpIconPngSize};\n\n";
    return WriteArchivePictures(folder, {{"banner.png", toolkit_art::WizardBanner()},
                                         {"quelmar.png", toolkit_art::QuelmarPicture()}});
}

// The tab items' and tab frames' skins.
bool WriteTabArt(std::ofstream& source, const std::string& folder) {
    const std::vector<HeldPicture> kTabs = {
        {"tab_item.png", "fxTabItemPng", "fxTabItemArt", toolkit_art::TabItemSkin()},
        {"tab_frame.png", "fxTabFramePng", "fxTabFrameArt", toolkit_art::TabFrameSkin()}};
    return WriteHeldPictures(source, folder, kTabs);
}

// The message boxes' icons and the disk lock dialog's button pictures, held in the program's
// data.
bool WriteDialogArt(std::ofstream& source, const std::string& folder) {
    const NumberedPictures kSets[] = {
        {"message_box_", "fxMessageBoxIcon", "fxMessageBoxIconArt",
         std::to_string(toolkit_art::kMessageBoxIconCount), toolkit_art::kMessageBoxIconCount,
         &toolkit_art::MessageBoxIcon},
        {"lock_dialog_", "fxLockDialogPicture", "fxLockDialogPictureArt",
         std::to_string(toolkit_art::kLockDialogPictureCount), toolkit_art::kLockDialogPictureCount,
         &toolkit_art::LockDialogPicture}};
    source << "\n";
    for (const NumberedPictures& set : kSets) {
        if (!WriteNumberedPictures(source, folder, set)) {
            return false;
        }
        source << "\n";
    }
    return true;
}

// The group box's header strip, toggle buttons and body background, held in the program's data.
bool WriteGroupBoxArt(std::ofstream& source, const std::string& folder) {
    const std::vector<HeldPicture> kGroupBox = {
        {"group_box_header.png", "fxGroupBoxHeaderPng", "fxGroupBoxHeaderArt",
         toolkit_art::GroupBoxHeader()},
        {"group_box_collapse.png", "fxGroupBoxCollapsePng", "fxGroupBoxCollapseArt",
         toolkit_art::GroupBoxButton(true)},
        {"group_box_expand.png", "fxGroupBoxExpandPng", "fxGroupBoxExpandArt",
         toolkit_art::GroupBoxButton(false)},
        {"group_box_body.png", "fxGroupBoxBodyPng", "fxGroupBoxBodyArt",
         toolkit_art::GroupBoxBody()}};
    return WriteHeldPictures(source, folder, kGroupBox);
}

// The theme's skins; the logo's slot in their table is empty, since the logo travels in the
// resource archive.
bool WriteSkins(std::ofstream& source, const std::string& folder) {
    for (int i = 0; i < toolkit_art::kSkinCount; ++i) {
        const std::vector<uint8_t> png = Encode(toolkit_art::Skin(i));
        const std::string file =
            i == toolkit_art::kLogoSkin ? "quelmar_logo.png" : "skin_" + std::to_string(i) + ".png";
        if (png.empty() || !WriteFile(folder + "/" + file, png)) {
            return false;
        }
        if (i != toolkit_art::kLogoSkin) {
            Array(source, "fxSkin" + std::to_string(i) + "Png", png);
        }
    }
    source << "const FXArtData fxSkinArt[kSkinCount] = {\n";
    for (int i = 0; i < toolkit_art::kSkinCount; ++i) {
        if (i == toolkit_art::kLogoSkin) {
            source << "    {nullptr, 0},\n";
        } else {
            source << "    {fxSkin" << i << "Png, fxSkin" << i << "PngSize},\n";
        }
    }
    source << "};\n\n";
    return true;
}

// The pictures that travel in the resource archive: the wait window's picture, the shell
// window's category background and link icon, the start page's pictures, the task wizards'
// attention picture, and the Add New Disk and Disk Clone wizards' banners, operation pictures and
// banner link.
bool WriteArchiveArt(const std::string& folder) {
    return WriteArchivePictures(
        folder, {{"splash.png", toolkit_art::Splash()},
                 {"background.png", toolkit_art::ShellBackground()},
                 {"quelmar_link_16.png", toolkit_art::LinkIcon()},
                 {"smallico.png", toolkit_art::PageHeaderPicture()},
                 {"shadow_stripe.png", toolkit_art::ShadowStripe(6, false)},
                 {"shadow_stripe_upper.png", toolkit_art::ShadowStripe(4, true)},
                 {"iconlist_item_selection.png", toolkit_art::ItemSelection()},
                 {"icon_operation_clone_hdd_16.png", toolkit_art::CloneDiskIcon(16)},
                 {"icon_operation_clone_hdd_32.png", toolkit_art::CloneDiskIcon(32)},
                 {"icon_operation_hdd_add_16.png", toolkit_art::AddDiskIcon(16)},
                 {"icon_operation_hdd_add_32.png", toolkit_art::AddDiskIcon(32)},
                 {"icon_help_16.png", toolkit_art::HelpIcon()},
                 {"icon_commit_16.png", toolkit_art::CommitIcon()},
                 {"attention.png", toolkit_art::AttentionPicture()},
                 {"banner_add_hdd.png", toolkit_art::AddDiskBanner()},
                 {"image_operation_disk_add.png", toolkit_art::AddDiskOperationPicture()},
                 {"banner_url.png", toolkit_art::BannerLinkPicture()},
                 {"banner_clone_hdd.png", toolkit_art::CloneDiskBanner()},
                 {"image_operation_disk_clone.png", toolkit_art::CloneDiskOperationPicture()}});
}

// The computer icon, the small restore button (which the small skins lack), the menu marks and
// the window menu's pictures.
bool WriteWindowArt(std::ofstream& source, const std::string& folder) {
    return WriteHeldPictures(
        source, folder,
        {{"computer_16.png", "fxComputerIconPng", "fxComputerIconArt", toolkit_art::ComputerIcon()},
         {"small_restore.png", "fxSmallRestorePng", "fxSmallRestoreArt",
          toolkit_art::SmallRestore()},
         {"menu_check.png", "fxMenuCheckPng", "fxMenuCheckArt", toolkit_art::CheckMark()},
         {"menu_radio.png", "fxMenuRadioPng", "fxMenuRadioArt", toolkit_art::RadioMark()},
         {"menu_arrow.png", "fxMenuArrowPng", "fxMenuArrowArt", toolkit_art::CascadeArrow()},
         {"mdi_close.png", "fxMdiClosePng", "fxMdiCloseArt", toolkit_art::MdiClosePicture()},
         {"mdi_maximize.png", "fxMdiMaximizePng", "fxMdiMaximizeArt",
          toolkit_art::MdiMaximizePicture()},
         {"mdi_minimize.png", "fxMdiMinimizePng", "fxMdiMinimizeArt",
          toolkit_art::MdiMinimizePicture()},
         {"mdi_restore.png", "fxMdiRestorePng", "fxMdiRestoreArt",
          toolkit_art::MdiRestorePicture()},
         {"status_bar.png", "fxStatusBarPng", "fxStatusBarArt", toolkit_art::StatusBarPicture()}});
}

// The arrow buttons' backgrounds and glyphs.
bool WriteArrowArt(std::ofstream& source, const std::string& folder) {
    if (!WriteNumberedPictures(
            source, folder,
            {"arrow_", "fxArrow", "fxArrowButtonArt", "kArrowButtonArtCount",
             toolkit_art::kArrowPictureCount, &toolkit_art::ArrowButtonPicture})) {
        return false;
    }
    source << "\n";
    return true;
}

// The tree list's expander boxes and its two check strips.
bool WriteTreeArt(std::ofstream& source, const std::string& folder) {
    return WriteHeldPictures(
        source, folder,
        {{"tree_boxes.png", "fxTreeBoxesPng", "fxTreeBoxArt", toolkit_art::TreeBoxes()},
         {"tree_checks_13.png", "fxTreeChecks13Png", "fxTreeCheckSmallArt",
          toolkit_art::TreeChecks(13)},
         {"tree_checks_16.png", "fxTreeChecks16Png", "fxTreeCheckLargeArt",
          toolkit_art::TreeChecks(16)}});
}

// The combo buttons' body and drop-down skins, and the tool-bar tab's two looks and its dot.
bool WriteComboAndToolbarTabArt(std::ofstream& source, const std::string& folder) {
    return WriteHeldPictures(
        source, folder,
        {{"combo_body.png", "fxComboBodyPng", "fxComboBodyArt", toolkit_art::ComboBodySkin()},
         {"combo_drop.png", "fxComboDropPng", "fxComboDropArt", toolkit_art::ComboDropSkin()},
         {"toolbar_tab_expanded.png", "fxToolbarTabExpandedPng", "fxToolbarTabExpandedArt",
          toolkit_art::ToolbarTabExpanded()},
         {"toolbar_tab_collapsed.png", "fxToolbarTabCollapsedPng", "fxToolbarTabCollapsedArt",
          toolkit_art::ToolbarTabCollapsed()},
         {"toolbar_tab_dot.png", "fxToolbarTabDotPng", "fxToolbarTabDotArt",
          toolkit_art::ToolbarTabDot()}});
}

// A bitmap cursor as a picture for looking at: the mask's pixels white, the source's black.
toolkit_art::Strip BitmapCursorLook(const toolkit_art::BitmapCursor& b) {
    toolkit_art::Strip look;
    look.width = b.width;
    look.height = b.height;
    look.rgba.assign(static_cast<size_t>(b.width) * b.height * 4, 0);
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            const size_t byte = static_cast<size_t>(y) * ((b.width + 7) / 8) + x / 8;
            const bool m = ((b.mask[byte] >> (x % 8)) & 1) != 0;
            const bool s = ((b.source[byte] >> (x % 8)) & 1) != 0;
            uint8_t* px = &look.rgba[(static_cast<size_t>(y) * b.width + x) * 4];
            px[0] = px[1] = px[2] = s ? 0 : 255;
            px[3] = m ? 255 : 0;
        }
    }
    return look;
}

// The stock cursors' table, in slot order: picture cursors and bitmaps by name, slot 11 the
// stock shape 10.
bool WriteStockCursorTable(std::ofstream& source,
                           const std::vector<toolkit_art::PictureCursor>& pictures,
                           const std::vector<toolkit_art::BitmapCursor>& bitmaps) {
    const char* const kSlots[] = {"arrow",    "hand",      "text",     "split",    "rowsplit",
                                  "colsplit", "target",    "move",     "updown",   "leftright",
                                  "diagonal", "",          "noentry",  "dragmove", "dragcopy",
                                  "draglink", "crosshair", "cornertr", "cornertl", "cornerbr",
                                  "cornerbl", "box",       "tree",     "wait"};
    source << "const FXStockCursorArt fxStockCursorArt[kStockCursorCount + 1] = {\n";
    for (const char* slot : kSlots) {
        const std::string name = slot;
        bool found = false;
        if (name.empty()) {
            source << "    {FXStockCursorKind::kShape, 10, 0, 0, 0, 0, {nullptr, 0}, nullptr, "
                      "nullptr},\n";
            continue;
        }
        for (const auto& p : pictures) {
            if (p.name == name) {
                source << "    {FXStockCursorKind::kPicture, " << p.shape << ", " << p.picture.width
                       << ", " << p.picture.height << ", " << p.hotX << ", " << p.hotY
                       << ", {fxCursor_" << name << "Png, fxCursor_" << name
                       << "PngSize}, nullptr, nullptr},\n";
                found = true;
            }
        }
        for (const auto& b : bitmaps) {
            if (b.name == name) {
                source << "    {FXStockCursorKind::kBitmap, 0, " << b.width << ", " << b.height
                       << ", " << b.hotX << ", " << b.hotY << ", {nullptr, 0}, fxCursor_" << name
                       << "Source, fxCursor_" << name << "Mask},\n";
                found = true;
            }
        }
        if (!found) {
            std::fprintf(stderr, "corvalen_artgen: no cursor %s\n", slot);
            return false;
        }
    }
    source << "};\n";
    return true;
}

// The stock cursors: the picture cursors' PNG bytes, the bitmap cursors' source and mask bits
// (each with a picture of it in the art folder), and their table.
bool WriteCursorArt(std::ofstream& source, const std::string& folder) {
    const std::vector<toolkit_art::PictureCursor> pictures = toolkit_art::PictureCursors();
    for (const auto& p : pictures) {
        const std::vector<uint8_t> png = Encode(p.picture);
        if (png.empty() || !WriteFile(folder + "/cursor_" + p.name + ".png", png)) {
            return false;
        }
        Array(source, "fxCursor_" + p.name + "Png", png);
    }
    const std::vector<toolkit_art::BitmapCursor> bitmaps = toolkit_art::BitmapCursors();
    for (const auto& b : bitmaps) {
        Array(source, "fxCursor_" + b.name + "Source", b.source);
        Array(source, "fxCursor_" + b.name + "Mask", b.mask);
        if (!WriteFile(folder + "/cursor_" + b.name + ".png", Encode(BitmapCursorLook(b)))) {
            return false;
        }
    }
    return WriteStockCursorTable(source, pictures, bitmaps);
}

// The colour selector's icons: the picker, then the wheel, RGB, HSV, CMY and name tabs.
bool WriteColorSelectorArt(std::ofstream& source, const std::string& folder) {
    source << "\n";
    return WriteNumberedPictures(
        source, folder,
        {"color_selector_", "fxColorSelector", "fxColorSelectorArt", "kColorSelectorArtCount",
         toolkit_art::kColorSelectorIconCount, &toolkit_art::ColorSelectorIcon});
}

// The explorer packer's background skin, and the icon list's check boxes and group expander.
bool WriteExplorerArt(std::ofstream& source, const std::string& folder) {
    source << "\n";
    return WriteHeldPictures(source, folder,
                             {{"explorer_packer.png", "fxExplorerPackerPng", "fxExplorerPackerArt",
                               toolkit_art::ExplorerPackerSkin()},
                              {"iconlist_checks.png", "fxIconListChecksPng", "fxIconListCheckArt",
                               toolkit_art::IconListChecks()},
                              {"iconlist_expander.png", "fxIconListExpanderPng",
                               "fxIconListExpanderArt", toolkit_art::IconListExpander()}});
}

// The error dialog's copy button, the wait windows' default animation and the password
// dialog's banner.
bool WriteWaitArt(std::ofstream& source, const std::string& folder) {
    return WriteHeldPictures(source, folder,
                             {{"error_copy.png", "fxErrorCopyIconPng", "fxErrorCopyIconArt",
                               toolkit_art::ErrorCopyIcon()},
                              {"wait_animation.png", "fxWaitAnimationPng", "fxWaitAnimationArt",
                               toolkit_art::WaitAnimation()},
                              {"password_banner.png", "fxPasswordBannerPng", "fxPasswordBannerArt",
                               toolkit_art::PasswordBanner()}});
}

// The skins, the stock cursors and the logo; false when anything could not be written.
bool WriteToolkitArt(const std::string& sourcePath, const std::string& folder) {
    std::ofstream source(sourcePath, std::ios::binary);
    source << "// Generated by corvalen_artgen: the theme's skins and the stock cursors.\n"
              "#include \"toolkit/app/fx_toolkit_art.h\"\n\n";
    // Each step writes its pictures' files and appends what it holds to the source, in this order.
    using Step = bool (*)(std::ofstream&, const std::string&);
    const Step kSteps[] = {&WriteSkins,
                           &WriteWindowArt,
                           &WriteArrowArt,
                           &WriteTreeArt,
                           &WriteTabArt,
                           &WriteWizardArt,
                           &WriteComboAndToolbarTabArt,
                           &WriteCursorArt,
                           &WriteColorSelectorArt,
                           &WriteExplorerArt,
                           &WriteDialogArt,
                           &WriteWaitArt,
                           &WriteGroupBoxArt};
    if (!WriteArchiveArt(folder)) {
        return false;
    }
    for (const Step step : kSteps) {
        if (!step(source, folder)) {
            return false;
        }
    }
    source.close();
    if (!source) {
        std::fprintf(stderr, "corvalen_artgen: cannot write %s\n", sourcePath.c_str());
        return false;
    }
    return true;
}

// A table of pictures as PNG files and as the C++ source that holds them: the arrays
// <prefix>N and the table <table> of <type> entries, for the header the source includes.
template <typename Picture>
bool WriteArtTable(const std::string& sourcePath, const std::string& folder,
                   const std::string& what, const std::string& header, const std::string& type,
                   const std::string& table, const std::string& prefix, const std::string& file,
                   int count, Picture picture) {
    std::ofstream source(sourcePath, std::ios::binary);
    source << "// Generated by corvalen_artgen: " << what << ".\n"
           << "#include \"" << header << "\"\n\n";
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> png = Encode(picture(i));
        if (png.empty() || !WriteFile(folder + "/" + file + std::to_string(i) + ".png", png)) {
            return false;
        }
        Array(source, prefix + std::to_string(i) + "Png", png);
    }
    source << "const " << type << " " << table << "[" << count << "] = {\n";
    for (int i = 0; i < count; ++i) {
        source << "    {" << prefix << i << "Png, " << prefix << i << "PngSize},\n";
    }
    source << "};\n";
    source.close();
    if (!source) {
        std::fprintf(stderr, "corvalen_artgen: cannot write %s\n", sourcePath.c_str());
        return false;
    }
    return true;
}

// The disk views' 36 icons in the order of their table: entry 3c + s for the codes 0 to 10 and
// the sizes 0 to 2, then the overlay (code 11) in the three sizes.
bool WriteDiskViewIcons(const std::string& sourcePath, const std::string& folder) {
    return WriteArtTable(sourcePath, folder, "the disk views' icons",
                         "app/browser/fxq_da_browser_art.h", "FXQDaIconArt", "fxqDaIconArt",
                         "fxqDaIcon", "da_icon_", 3 * toolkit_art::kDiskViewIconCodes,
                         [](int entry) { return toolkit_art::DiskViewIcon(entry / 3, entry % 3); });
}

// The graph view's nine pictures in the order of its picture table.
bool WriteGraphPictures(const std::string& sourcePath, const std::string& folder) {
    return WriteArtTable(sourcePath, folder, "the graph view's pictures",
                         "app/graph/fxq_da_graph_art.h", "FXQDaGraphArt", "fxqDaGraphArt",
                         "fxqDaGraph", "graph_", toolkit_art::kGraphPictureCount,
                         [](int i) { return toolkit_art::GraphPicture(i); });
}

// The file browser's 27 icons and 7 menu pictures, two tables in one source.
bool WriteFileBrowserIcons(const std::string& sourcePath, const std::string& folder) {
    const std::string iconsPath = sourcePath + ".icons.inc";
    const std::string menuPath = sourcePath + ".menu.inc";
    if (!WriteArtTable(iconsPath, folder, "the file browser's icons",
                       "widgetlib/filebrowser/fxq_file_browser_art.h", "FXQFileBrowserArt",
                       "fxqFileIconArt", "fxqFileIcon", "file_icon_",
                       toolkit_art::kFileBrowserIconCount,
                       [](int i) { return toolkit_art::FileBrowserIcon(i); }) ||
        !WriteArtTable(menuPath, folder, "the file browser's menu icons",
                       "widgetlib/filebrowser/fxq_file_browser_art.h", "FXQFileBrowserArt",
                       "fxqFileMenuArt", "fxqFileMenu", "file_menu_",
                       toolkit_art::kFileBrowserMenuIconCount,
                       [](int i) { return toolkit_art::FileBrowserMenuIcon(i); })) {
        return false;
    }
    std::ofstream source(sourcePath, std::ios::binary);
    source << "// Generated by corvalen_artgen: the file browser's pictures.\n"
           << "#include \"" << iconsPath << "\"\n"
           << "#include \"" << menuPath << "\"\n";
    source.close();
    return static_cast<bool>(source);
}

// The file selector's five icons.
bool WriteFileSelectorIcons(const std::string& sourcePath, const std::string& folder) {
    return WriteArtTable(sourcePath, folder, "the file selector's icons",
                         "widgetlib/filedialog/fxq_file_selector_art.h", "FXQFileBrowserArt",
                         "fxqFileSelectorArt", "fxqFileSelector", "file_selector_",
                         toolkit_art::kFileSelectorIconCount,
                         [](int i) { return toolkit_art::FileSelectorIcon(i); });
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--file-selector-icons") {
        return WriteFileSelectorIcons(argv[2], argv[3]) ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "--file-icons") {
        return WriteFileBrowserIcons(argv[2], argv[3]) ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "--disk-icons") {
        return WriteDiskViewIcons(argv[2], argv[3]) ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "--graph-pictures") {
        return WriteGraphPictures(argv[2], argv[3]) ? 0 : 1;
    }
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: corvalen_artgen <buttons.cpp> <folder for the PNG files> "
                     "<toolkit art.cpp>\n");
        return 2;
    }
    const struct {
        const char* file;
        const char* array;
        button_art::Strip strip;
    } kStrips[] = {{"push_strip.png", "fxPushStripPng", button_art::PushStrip()},
                   {"tool_strip.png", "fxToolStripPng", button_art::ToolStrip()}};
    std::ofstream source(argv[1], std::ios::binary);
    source << "// Generated by corvalen_artgen: the button strips as PNG data.\n"
              "#include <cstdint>\n\n";
    for (const auto& s : kStrips) {
        const std::vector<uint8_t> png = Encode(s.strip);
        if (png.empty()) {
            std::fprintf(stderr, "corvalen_artgen: cannot encode %s\n", s.file);
            return 1;
        }
        std::ofstream file(std::string(argv[2]) + "/" + s.file, std::ios::binary);
        file.write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
        if (!file) {
            std::fprintf(stderr, "corvalen_artgen: cannot write %s\n", s.file);
            return 1;
        }
        Array(source, s.array, png);
    }
    source.close();
    if (!source) {
        std::fprintf(stderr, "corvalen_artgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return WriteToolkitArt(argv[3], argv[2]) ? 0 : 1;
}
