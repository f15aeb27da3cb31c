#include "widgetlib/filebrowser/fxq_file_browser.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <utility>

#include "common/catalog/message_catalog.h"
#include "common/file/file_errors.h"
#include "common/file/io_error_handler.h"
#include "common/file/posix_file.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/text/fx_wildcard.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/filebrowser/fxq_file_browser_art.h"

FXIMPLEMENT_ABSTRACT(FXQFileBrowser, FXQBrowser, nullptr, 0)

namespace {

constexpr uint32_t kIconOptions = 0x210;
constexpr FXColor kIconTransparent = 0xFF000000;
constexpr uint32_t kFilterRefresh = 16;
// Wildcard modes: icon rules match without escapes, filters also keep "/" literal.
constexpr uint32_t kRuleMatch = FILEMATCH_NOESCAPE;
constexpr uint32_t kFilterMatch = FILEMATCH_NOESCAPE | FILEMATCH_FILE_NAME;
// Message numbers.
constexpr uint32_t kMsgPlainFile = 852;
constexpr uint32_t kMsgUnknownFile = 862;
constexpr uint32_t kMsgUnknownDrive = 861;
constexpr uint32_t kMsgLocalDisk = 839;
constexpr uint32_t kMsgComputer = 1441;
constexpr uint32_t kMsgInvalidName = 697;
constexpr uint32_t kMsgCannotCreateHere = 726;
constexpr uint32_t kMsgReadOnly = 667;
constexpr uint32_t kMsgNoPrivileges = 717;
constexpr uint32_t kMsgOverwrite = 850;
constexpr uint32_t kResultYes = 4;
constexpr uint32_t kKindError = 1;
constexpr uint32_t kKindConfirm = 3;
constexpr uint32_t kMenuOptions = 0x4000000;

std::array<FXIcon*, FXQFileBrowser::kIconCount> iconTable{};
int32_t liveBrowsers = 0;

FXString message(uint32_t number) {
    return FXString(catalog_message(number));
}

void* flagsData(uint32_t flags) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(flags));
}

FXString upperCased(const FXString& text) {
    FXString copy(text);
    copy.upper();
    return copy;
}

FXString lowerCased(const FXString& text) {
    FXString copy(text);
    copy.lower();
    return copy;
}

// Title case: the first letter of each word upper case, the rest lower case.
FXString titleCased(const FXString& text) {
    FXString out;
    bool wordStart = true;
    for (int32_t i = 0; i < text.length(); ++i) {
        FXString one;
        one.append(text[i]);
        if (wordStart) {
            one.upper();
        } else {
            one.lower();
        }
        out.append(one);
        wordStart = text[i] == u' ' || text[i] == u'\t';
    }
    return out;
}

// A text of at most 128 code units from a directory query into a buffer.
template <typename Query>
FXString boundedText(Query query) {
    char16_t buffer[129] = {};
    query(buffer, 128);
    buffer[128] = 0;
    return FXString(buffer);
}

// The type text of a file type (without the plain file's), and the display name a drive gets
// from the catalog (0: its own name).
uint32_t typeMessageOf(int32_t type) {
    switch (type) {
        case 1:
            return 832;
        case 2:
            return 827;
        case 3:
            return 838;
        case 4:
            return 857;
        case 5:
            return 858;
        case 6:
            return 856;
        case 128:
            return 834;
        case 129:
            return 842;
        case 130:
            return 855;
        case 131:
            return 840;
        case 132:
            return 853;
        case 133:
            return 830;
        case 134:
            return 831;
        case 136:
            return 851;
        case 140:
            return 846;
        case 141:
            return 843;
        case 142:
            return 845;
        case 138:
        case 139:
            return 0;
        default:
            return kMsgUnknownDrive;
    }
}

uint32_t nameMessageOf(int32_t type) {
    switch (type) {
        case 129:
            return 841;
        case 130:
            return 854;
        case 133:
        case 134:
            return 829;
        case 138:
            return kMsgComputer;
        default:
            return 0;
    }
}

// The entry of an item as loading finds it: its directory's entry of itself, else its holding
// directory's entry by identifier or name.
i_dir::iterator* entryOf(const FXQFileBrowserItem& item) {
    io_error_quiet_scope quiet;
    i_dir::iterator* entry = nullptr;
    rio_dir* asked = nullptr;
    if (item.getParentDir() != nullptr) {
        asked = item.getParentDir();
        entry = item.getIdentifier() != nullptr ? asked->find_by_id(item.getIdentifier())
                                                : asked->find(item.getEntryName().text());
    } else if (item.getOwnDir() != nullptr) {
        asked = item.getOwnDir();
        entry = asked->self_entry();
    }
    if (asked != nullptr) {
        asked->clear_error();
    }
    return entry;
}

}  // namespace

// Construction.

Processor::ObjectRef<FXQFileBrowser> FXQFileBrowser::create(rio_dir* directory, FXQuelmarApp* app,
                                                            FXObject* target, uint32_t message) {
    return Processor::MakeObject<FXQFileBrowser>(directory, app, target, message);
}

FXQFileBrowser::FXQFileBrowser(rio_dir* directory, FXQuelmarApp* app, FXObject* target,
                               uint32_t message)
    : FXQBrowser(app) {
    setTarget(target, message);
    if (directory != nullptr) {
        std::unique_ptr<i_dir> computer(directory->open_special_dir(138));
        auto* computerDir = dynamic_cast<rio_dir*>(computer.get());
        directory->clear_error();
        if (computerDir != nullptr) {
            openDirectory(computerDir, false);
            if (currentFolderDir_ != nullptr && directory->relation(currentFolderDir_.get()) == 2) {
                std::unique_ptr<rio_dir> start(directory->reopen());
                openDirectory(start.get(), false);
            }
        }
        const FXQFileBrowserItem root(directory);
        (void)setRoot(&root);
    }
    ++liveBrowsers;
    // The first browser makes the icon table; getIcon fills it.
    addIconRule(IconRule{u"*", getIcon(4), getIcon(4), FXString(), nullptr, RULE_FILES});
    addIconRule(IconRule{u"*.exe", getIcon(5), getIcon(5), FXString(), nullptr, RULE_FILES});
    addIconRule(IconRule{u"*", nullptr, nullptr, FXString(), nullptr,
                         RULE_FOLDERS | RULE_CONTAINERS, &fxqFileDirPreviewFactory});
}

FXQFileBrowser::~FXQFileBrowser() {
    if (notifier_ != nullptr) {
        // Waits for a report in progress; later reports and calls already posted do nothing.
        notifier_->DetachObject();
        notifier_->release();
        notifier_ = nullptr;
    }
    // The watched directories drop their references to the notifier.
    watched_.clear();
    if (--liveBrowsers == 0) {
        // The application owns the shared icons; the table only forgets them.
        iconTable.fill(nullptr);
    }
}

int32_t FXQFileBrowser::liveCount() {
    return liveBrowsers;
}

FXIcon* FXQFileBrowser::getIcon(uint32_t index) {
    if (index >= kIconCount || getApp() == nullptr) {
        return nullptr;
    }
    if (iconTable[index] == nullptr) {
        const FXQFileBrowserArt& art = fxqFileIconArt[index];
        iconTable[index] =
            getApp()->getSharedIcon(art.data, kIconOptions, kIconTransparent, false, art.size);
    }
    return iconTable[index];
}

// Types, icons and texts.

uint32_t FXQFileBrowser::iconIndexOf(int32_t type) {
    switch (type) {
        case 0:
            return 4;
        case 1:
            return 9;
        case 2:
            return 10;
        case 3:
            return 11;
        case 4:
            return 12;
        case 5:
            return 13;
        case 128:
            return 6;
        case 129:
        case 130:
            return 14;
        case 131:
            return 16;
        case 132:
            return 18;
        case 133:
        case 134:
            return 20;
        case 136:
        case 137:
            return 22;
        case 138:
            return 0;
        case 139:
            return 1;
        case 140:
            return 2;
        case 141:
            return 3;
        case 142:
            return 8;
        case 146:
            return 26;
        default:
            return 0;
    }
}

uint32_t FXQFileBrowser::maskBitOf(int32_t type) {
    switch (type) {
        case 0:
            return 0x40;
        case 128:
            return 0x80;
        case 129:
            return 0x100;
        case 130:
            return 0x4;
        case 131:
            return 0x1;
        case 132:
        case 139:
            return 0x2;
        case 133:
            return 0x10;
        case 134:
            return 0x8;
        case 136:
        case 137:
            return 0x20;
        default:
            return 0;
    }
}

FXString FXQFileBrowser::extensionOf(const FXString& name) {
    const int32_t dot = name.rfind(u'.');
    if (dot < 0) {
        return FXString(u".");
    }
    if (dot == 0) {
        return FXString();
    }
    return name.mid(dot, name.length() - dot);
}

const FXQFileBrowser::IconRule* FXQFileBrowser::findIconRule(const FXQFileBrowserItem* item) const {
    if (item == nullptr) {
        return nullptr;
    }
    const int32_t type = item->getType();
    uint32_t kind = 0;
    if (type == 0) {
        kind = RULE_FILES;
    } else if (type == 128) {
        kind = RULE_FOLDERS;
    } else if (type >= 128) {
        kind = RULE_CONTAINERS;
    } else {
        return nullptr;
    }
    const FXString name = lowerCased(item->getName());
    // The latest rule added is asked first, so that a rule added after the catch-all "*" (the
    // constructor's own "*.exe" among them) takes effect instead of being shadowed by it.
    for (auto rule = iconRules_.rbegin(); rule != iconRules_.rend(); ++rule) {
        if ((rule->kinds & kind) != 0 && fxmatchWildcard(rule->pattern, name, kRuleMatch)) {
            return &*rule;
        }
    }
    return nullptr;
}

void FXQFileBrowser::addIconRule(const IconRule& rule) {
    iconRules_.push_back(rule);
}

void FXQFileBrowser::removeIconRule(const FXString& pattern) {
    iconRules_.erase(std::remove_if(iconRules_.begin(), iconRules_.end(),
                                    [&](const IconRule& rule) { return rule.pattern == pattern; }),
                     iconRules_.end());
}

FXIcon* FXQFileBrowser::getClosedIcon(const FXQBrowserItem* item) {
    if (FXIcon* own = FXQBrowser::getItemIcon(item, ICON_SMALL); own != nullptr) {
        return own;
    }
    const FXQFileBrowserItem* file = fxqFileItem(item);
    if (file == nullptr) {
        return nullptr;
    }
    if (const IconRule* rule = findIconRule(file); rule != nullptr && rule->icon != nullptr) {
        return rule->icon;
    }
    return getIcon(iconIndexOf(file->getType()));
}

FXIcon* FXQFileBrowser::getOpenIcon(const FXQBrowserItem* item) {
    if (FXIcon* own = FXQBrowser::getItemOpenIcon(item, ICON_SMALL); own != nullptr) {
        return own;
    }
    const FXQFileBrowserItem* file = fxqFileItem(item);
    if (file == nullptr) {
        return nullptr;
    }
    if (const IconRule* rule = findIconRule(file); rule != nullptr && rule->icon != nullptr) {
        return rule->openIcon;
    }
    const int32_t type = file->getType();
    uint32_t index = iconIndexOf(type);
    if ((type >= 128 && type <= 134) || type == 136 || type == 137) {
        ++index;
    }
    return getIcon(index);
}

FXIcon* FXQFileBrowser::getItemIcon(const FXQBrowserItem* item, int32_t) {
    return getClosedIcon(item);
}

FXIcon* FXQFileBrowser::getItemOpenIcon(const FXQBrowserItem* item, int32_t) {
    return getOpenIcon(item);
}

bool FXQFileBrowser::loadDetails(const FXQFileBrowserItem* item) {
    if (item == nullptr) {
        return false;
    }
    auto details = std::make_unique<FXQFileBrowserItem::Details>();
    std::unique_ptr<i_dir::iterator> entry(entryOf(*item));
    if (entry != nullptr && entry->ok()) {
        if (const char16_t* shown = entry->display_name(); shown != nullptr) {
            details->displayName = FXString(shown);
        }
    }
    if (details->displayName.empty()) {
        details->displayName = item->getEntryName();
    }
    const int32_t type = item->getType();
    if (type == 140 || type == 141) {
        details->displayName = titleCased(details->displayName);
    }
    if (type == 0) {
        const FXString extension = extensionOf(item->getName());
        if (extension.empty()) {
            details->typeName = message(kMsgUnknownFile);
        } else {
            const FXString bare = upperCased(extension.mid(1, extension.length() - 1));
            (void)formatMessage(details->typeName, message(kMsgPlainFile), FXQFormatArg(bare));
        }
    } else if (const uint32_t number = typeMessageOf(type); number != 0) {
        details->typeName = message(number);
    }
    if (const uint32_t number = nameMessageOf(type); number != 0) {
        details->displayName = message(number);
    }
    rio_dir* directory = item->getDirectory();
    if (type == 141 && directory != nullptr) {
        const FXString comment = boundedText([&](char16_t* buffer, uint32_t capacity) {
            directory->volume_label(buffer, capacity);
        });
        directory->clear_error();
        if (!comment.empty()) {
            details->displayName = comment + u" (" + item->getName() + u")";
        }
    }
    if (type == 131) {
        FXString label;
        if (directory != nullptr) {
            label = boundedText([&](char16_t* buffer, uint32_t capacity) {
                directory->volume_label(buffer, capacity);
            });
            directory->clear_error();
        }
        details->displayName = label.empty() ? message(kMsgLocalDisk) : label;
    }
    if (type == 129 || type == 130 || type == 131 || type == 133 || type == 134) {
        details->displayName = details->displayName + u" (" + item->getName() + u")";
    }
    item->setDetails(std::move(details));
    return true;
}

bool FXQFileBrowser::loadItemDetails(FXQBrowserItem* item) {
    const FXQFileBrowserItem* file = fxqFileItem(item);
    return file != nullptr ? loadDetails(file) : FXQBrowser::loadItemDetails(item);
}

FXString FXQFileBrowser::getDisplayName(const FXQBrowserItem* item) {
    const FXString own = FXQBrowser::getItemTitle(item);
    const FXQFileBrowserItem* file = fxqFileItem(item);
    if (!own.empty() || file == nullptr) {
        return own;
    }
    if (file->getDetails() == nullptr) {
        (void)loadDetails(file);
    }
    return file->getDetails() != nullptr ? file->getDetails()->displayName : FXString();
}

FXString FXQFileBrowser::getTypeName(const FXQBrowserItem* item) {
    const FXString own = FXQBrowser::getItemDescription(item);
    const FXQFileBrowserItem* file = fxqFileItem(item);
    if (!own.empty() || file == nullptr) {
        return own;
    }
    if (file->getDetails() == nullptr) {
        (void)loadDetails(file);
    }
    return file->getDetails() != nullptr ? file->getDetails()->typeName : FXString();
}

// Visibility and filters.

bool FXQFileBrowser::matchesFilter(const FXString& name) const {
    if (filters_.empty()) {
        return true;
    }
    const Filter* filter = getCurrentFilter();
    if (filter == nullptr) {
        return false;
    }
    const FXString upper = upperCased(name);
    return std::any_of(
        filter->patterns.begin(), filter->patterns.end(),
        [&](const FXString& pattern) { return fxmatchWildcard(pattern, upper, kFilterMatch); });
}

bool FXQFileBrowser::isItemShown(const FXQBrowserItem* item) {
    const FXQFileBrowserItem* file = fxqFileItem(item);
    if (file == nullptr) {
        return FXQBrowser::isItemShown(item);
    }
    if (file->getFileType() == -1) {
        (void)file->isValid();
    }
    const int32_t type = file->getFileType();
    if (const uint32_t bit = maskBitOf(type); bit != 0 && (typeMask_ & bit) == 0) {
        return false;
    }
    if (type == 0) {
        return matchesFilter(file->getEntryName());
    }
    if (type == 5 || type == 6) {
        const FXQFileBrowserItem* target = file->getLinkTarget();
        if (target == nullptr || target->getType() == 0) {
            if ((typeMask_ & 0x40) == 0) {
                return false;
            }
            // A missing target has the empty name, which the filter judges like any other.
            return matchesFilter(target != nullptr ? target->getName() : FXString());
        }
    }
    return true;
}

bool FXQFileBrowser::isItemShown(FXQBrowser::iterator& entries) {
    const FXQBrowserItem* item = entries.current();
    return item != nullptr && isItemShown(item);
}

bool FXQFileBrowser::setFilters(const FXString& text) {
    int32_t start = 0;
    while (start <= text.length()) {
        int32_t end = text.find(u'\n', start);
        if (end < 0) {
            end = text.length();
        }
        const FXString line = text.mid(start, end - start);
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        Filter filter;
        filter.text = line;
        const int32_t open = line.find(u'(');
        if (open >= 0) {
            int32_t close = line.find(u')', open + 1);
            if (close < 0) {
                close = line.length();
            }
            const FXString inside = line.mid(open + 1, close - open - 1);
            int32_t from = 0;
            while (from <= inside.length()) {
                int32_t semicolon = inside.find(u';', from);
                if (semicolon < 0) {
                    semicolon = inside.length();
                }
                const FXString pattern = inside.mid(from, semicolon - from);
                from = semicolon + 1;
                if (pattern.empty()) {
                    continue;
                }
                if (filter.defaultExtension.empty()) {
                    const int32_t dot = pattern.rfind(u'.');
                    if (dot >= 0) {
                        filter.defaultExtension = pattern.mid(dot + 1, pattern.length() - dot - 1);
                    }
                }
                filter.patterns.push_back(upperCased(pattern));
            }
        }
        filters_.push_back(std::move(filter));
    }
    notifyViews(SEL_CHANGED, flagsData(kFilterRefresh));
    return true;
}

void FXQFileBrowser::clearFilters() {
    if (filters_.empty()) {
        return;
    }
    filters_.clear();
    notifyViews(SEL_CHANGED, flagsData(kFilterRefresh));
}

bool FXQFileBrowser::setCurrentFilter(int32_t index) {
    if (index == currentFilter_ || index < 0 || index >= static_cast<int32_t>(filters_.size())) {
        return false;
    }
    currentFilter_ = index;
    // Other file browsers registered with this one (mounted below it) follow.
    for (FXObject* view : std::set<FXObject*>(getViews())) {
        if (auto* other = dynamic_cast<FXQFileBrowser*>(view); other != nullptr && other != this) {
            (void)other->setCurrentFilter(index);
        }
    }
    notifyViews(SEL_CHANGED, flagsData(kFilterRefresh));
    return true;
}

const FXQFileBrowser::Filter* FXQFileBrowser::getCurrentFilter() const {
    if (currentFilter_ < 0 || currentFilter_ >= static_cast<int32_t>(filters_.size())) {
        return nullptr;
    }
    return &filters_[static_cast<size_t>(currentFilter_)];
}

void FXQFileBrowser::setTypeMask(uint32_t mask) {
    if (mask == typeMask_) {
        return;
    }
    typeMask_ = mask;
    notifyViews(SEL_CHANGED, flagsData(REFRESH_ALL));
}

// Sorting.

int32_t FXQFileBrowser::compareItems(const FXQBrowserItem* item1, const FXString& text1,
                                     const FXQBrowserItem* item2, const FXString& text2) {
    const FXQFileBrowserItem* file1 = fxqFileItem(item1);
    const FXQFileBrowserItem* file2 = fxqFileItem(item2);
    if (file1 != nullptr && file2 != nullptr) {
        auto rank = [](int32_t type) {
            if (type >= 129 && type <= 137) {
                return 2;
            }
            return type == 128 || type > 137 ? 1 : 0;
        };
        const int32_t difference = rank(file2->getFileType()) - rank(file1->getFileType());
        if (difference != 0) {
            return difference;
        }
        if (file1->getParentDir() != nullptr && file1->getIdentifier() != nullptr &&
            file2->getIdentifier() != nullptr) {
            return file1->getParentDir()->compare_ids(file1->getIdentifier(),
                                                      file2->getIdentifier());
        }
    }
    return FXQBrowser::compareItems(item1, text1, item2, text2);
}

// Current folder, iteration and lookups.

void FXQFileBrowser::setCurrentFolderNow(const FXQBrowserItem* item, bool notify) {
    const FXQFileBrowserItem* file = fxqFileItem(item);
    rio_dir* directory = file != nullptr ? file->getDirectory() : nullptr;
    currentFolderDir_.reset(directory != nullptr ? directory->reopen() : nullptr);
    FXQBrowser::setCurrentFolderNow(item, notify);
}

FXQBrowser::iterator* FXQFileBrowser::createChildIterator(const FXQBrowserItem* parent,
                                                          const MountTable& mounts,
                                                          uint32_t flags) {
    const FXQFileBrowserItem* file = fxqFileItem(parent);
    if (file == nullptr) {
        return nullptr;
    }
    auto children = std::make_unique<FXQFileBrowserIterator>(this, file, mounts, flags);
    if (!children->start()) {
        // Nothing to list (an empty folder, or one that cannot be read): the base records the
        // parent as childless.
        return nullptr;
    }
    return children.release();
}

FXQBrowserItem* FXQFileBrowser::findItemByPath(const FXQBrowserItem* parent, const FXString& path) {
    return createItemForPath(parent, path);
}

FXQBrowserItem* FXQFileBrowser::createItemForPath(const FXQBrowserItem* item,
                                                  const FXString& path) {
    const FXQFileBrowserItem* file = fxqFileItem(item);
    rio_dir* directory = file != nullptr ? file->getDirectory() : nullptr;
    if (directory == nullptr || path.text() == nullptr) {
        return nullptr;
    }
    io_error_quiet_scope quiet;
    std::unique_ptr<rio_dir> opened(directory->open_dir(path.text()));
    directory->clear_error();
    return opened != nullptr ? file->createFromDirectory(opened.get()) : nullptr;
}

FXQBrowserItem* FXQFileBrowser::createItemForPathFolder(const FXQBrowserItem* item,
                                                        const char16_t** position) {
    const FXQFileBrowserItem* file = fxqFileItem(item);
    rio_dir* directory = file != nullptr ? file->getDirectory() : nullptr;
    if (directory == nullptr || position == nullptr || *position == nullptr) {
        return nullptr;
    }
    io_error_quiet_scope quiet;
    std::unique_ptr<rio_dir> opened(directory->open_path_dir(position));
    directory->clear_error();
    return opened != nullptr ? file->createFromDirectory(opened.get()) : nullptr;
}

FXQBrowserItem* FXQFileBrowser::findItemByName(const FXQBrowserItem* parent, const FXString& name) {
    return makeChildItem(parent, name, true);
}

FXQBrowserItem* FXQFileBrowser::makeChildItem(const FXQBrowserItem* parent, const FXString& name,
                                              bool mustExist) {
    const FXQFileBrowserItem* file = fxqFileItem(parent);
    if (file == nullptr || !file->isDirectory() || name.text() == nullptr) {
        return nullptr;
    }
    rio_dir* directory = file->getDirectory();
    if (directory == nullptr) {
        return nullptr;
    }
    io_error_quiet_scope quiet;
    std::unique_ptr<i_dir::iterator> entry(directory->find(name.text()));
    if (entry != nullptr && entry->ok()) {
        directory->clear_error();
        FXQFileBrowserItem* child = file->createChild(entry.get());
        if (child != nullptr) {
            child->data = file->data;
        }
        return child;
    }
    if (mustExist) {
        directory->clear_error();
        return nullptr;
    }
    auto* child = new FXQFileBrowserItem(directory, name, false);
    directory->clear_error();
    child->data = file->data;
    return child;
}

FXQBrowserItem* FXQFileBrowser::copyItem(const FXQBrowserItem* item) {
    const FXQFileBrowserItem* file = fxqFileItem(item);
    if (file != nullptr && !file->isValid() && file->getParentDir() != nullptr) {
        return new FXQFileBrowserItem(file->getParentDir());
    }
    return FXQBrowser::copyItem(item);
}

rio_dir* FXQFileBrowser::getComputerDirectory() {
    const FXQFileBrowserItem* root = fxqFileItem(getRoot());
    rio_dir* directory = root != nullptr ? root->getDirectory() : nullptr;
    if (directory == nullptr) {
        return nullptr;
    }
    i_dir* computer = directory->open_special_dir(138);
    directory->clear_error();
    auto* answer = dynamic_cast<rio_dir*>(computer);
    if (answer == nullptr) {
        delete computer;
    }
    return answer;
}

void FXQFileBrowser::openDirectory(rio_dir* directory, bool notify) {
    if (directory == nullptr) {
        return;
    }
    const FXQFileBrowserItem* root = fxqFileItem(getRoot());
    std::unique_ptr<FXQFileBrowserItem> item(root != nullptr ? root->createFromDirectory(directory)
                                                             : new FXQFileBrowserItem(directory));
    if (FXQBrowserItem::same(item.get(), getCurrentFolder())) {
        return;
    }
    setCurrentFolder(item.get(), notify);
}

void FXQFileBrowser::openPath(const FXString& path, bool notify) {
    std::unique_ptr<FXQBrowserItem> item(findItemAtPath(getCurrentFolder(), path));
    if (item == nullptr || FXQBrowserItem::same(item.get(), getCurrentFolder())) {
        return;
    }
    setCurrentFolder(item.get(), notify);
}

FXQBrowserItem* FXQFileBrowser::selectFilePath(const FXString& path, bool notify) {
    const char16_t* position = path.text();
    std::unique_ptr<FXQBrowserItem> folder(createItemForPathFolder(getCurrentFolder(), &position));
    const FXQFileBrowserItem* file = fxqFileItem(folder.get());
    if (file != nullptr && file->getDirectory() != nullptr) {
        const FXQFileBrowserItem chosen(file->getDirectory(), FXString(position), false);
        (void)setCurrentItem(&chosen, notify);
        setNewItem(&chosen);
    }
    return getCurrentItem();
}

const FXQFileBrowserItem* FXQFileBrowser::getCurrentFileItem() const {
    return fxqFileItem(getCurrentItem());
}

rio_dir* FXQFileBrowser::getFolderDirectory(bool fromItem) {
    const FXQFileBrowserItem* current = getCurrentFileItem();
    if (fromItem && current != nullptr) {
        return current->isContainer() ? current->getDirectory() : current->getParentDir();
    }
    return currentFolderDir_.get();
}

FXQBrowserItem* FXQFileBrowser::updateCurrentItem(const FXQBrowserItem* item, bool notify) {
    const FXQFileBrowserItem* given = fxqFileItem(item);
    auto* current = const_cast<FXQFileBrowserItem*>(getCurrentFileItem());
    if (given != nullptr && current != nullptr && current->isSameEntry(given)) {
        current->setFlags(given->getFlags());
        return getCurrentItem();
    }
    return setCurrentItem(item, notify);
}

void FXQFileBrowser::setNewItem(const FXQBrowserItem* item) {
    newItem_.reset(item != nullptr ? item->clone() : nullptr);
}

bool FXQFileBrowser::isNewItem(const FXQBrowserItem* item) const {
    return newItem_ != nullptr && newItem_->isEqual(item);
}

// History.

void FXQFileBrowser::addToHistory(const FXString& path) {
    history_.remove(path);
    history_.push_front(path);
}

void FXQFileBrowser::addCurrentToHistory() {
    if (const FXQFileBrowserItem* current = getCurrentFileItem(); current != nullptr) {
        addToHistory(current->getPath());
    }
}

void FXQFileBrowser::saveHistory() {
    FXRegistry* registry = getApp() != nullptr ? getApp()->reg() : nullptr;
    if (historyKey_.empty() || registry == nullptr) {
        return;
    }
    (void)registry->deleteSection(historyKey_);
    uint32_t index = 0;
    for (const FXString& path : history_) {
        if (index == kHistoryLimit) {
            break;
        }
        FXString key;
        (void)formatMessage(key, FXString(u"{0}"), FXQFormatArg(static_cast<int32_t>(index)));
        (void)registry->writeStringEntry(historyKey_, key, path);
        ++index;
    }
}

void FXQFileBrowser::loadHistory() {
    FXRegistry* registry = getApp() != nullptr ? getApp()->reg() : nullptr;
    if (historyKey_.empty() || registry == nullptr) {
        return;
    }
    for (int32_t index = 0;; ++index) {
        FXString key;
        (void)formatMessage(key, FXString(u"{0}"), FXQFormatArg(index));
        if (!registry->existingEntry(historyKey_, key)) {
            break;
        }
        const FXString path = registry->readStringEntry(historyKey_, key, FXString());
        history_.remove(path);
        history_.push_back(path);
    }
}

// Context menu.

bool FXQFileBrowser::fillContextMenu(FXMenuPane* menuPane, void* data) {
    static const struct {
        uint32_t id;
        uint32_t text;
        uint32_t art;
    } kCommands[] = {{ID_NEW_FOLDER, 132, 0}, {ID_DELETE_FILE, 137, 1}, {ID_DELETE, 139, 2},
                     {ID_EDIT, 145, 3},       {ID_RENAME, 176, 4},      {ID_NEW_TEXT_FILE, 136, 5},
                     {ID_COPY, 131, 6},       {ID_PASTE, 168, 6}};
    FXObject* target = getPropertiesHandler();
    for (const auto& command : kCommands) {
        if (target == nullptr || !propertiesHandlerAccepts(command.id)) {
            continue;
        }
        FXIcon* icon = nullptr;
        if (getApp() != nullptr) {
            const FXQFileBrowserArt& art = fxqFileMenuArt[command.art];
            icon =
                getApp()->getSharedIcon(art.data, kIconOptions, kIconTransparent, false, art.size);
        }
        auto* entry = new FXMenuCommand(menuPane, message(command.text), icon, target, command.id,
                                        kMenuOptions);
        entry->setUserData(data);
    }
    return true;
}

// The save check.

bool FXQFileBrowser::checkSaveTarget(FXWindow* owner, uint32_t mode) {
    auto* current = const_cast<FXQFileBrowserItem*>(getCurrentFileItem());
    if (current == nullptr) {
        return false;
    }
    if (owner == nullptr && getApp() != nullptr && getApp()->core() != nullptr) {
        owner = getApp()->core()->getActiveWindow();
    }
    auto tell = [&](uint32_t kind, uint32_t number, const FXString& filling) {
        FXString text;
        (void)formatMessage(text, message(number), FXQFormatArg(filling));
        return FXQMessageBox::showMessage(owner, kind, text, FXString());
    };
    if (current->getEntryName().empty()) {
        (void)tell(kKindError, kMsgInvalidName, current->getPath());
        return false;
    }
    rio_dir* folder = current->getParentDir();
    if (folder == nullptr) {
        const FXQFileBrowserItem holder(currentFolderDir_.get());
        (void)tell(kKindError, kMsgCannotCreateHere, getDisplayName(&holder));
        return false;
    }
    if (current->refresh()) {
        // A link to a folder is no file to save to either.
        if (current->isContainer() || current->isDirectory()) {
            return false;
        }
        if ((mode & SAVE_ASK_OVERWRITE) == 0) {
            return true;
        }
        return static_cast<uint32_t>(tell(kKindConfirm, kMsgOverwrite, current->getPath()) &
                                     0xFFF) == kResultYes;
    }
    const uint32_t kind = folder->dir_type();
    if ((mode & SAVE_NO_CREATE) != 0 || kind == 129 || kind == 130 || kind == 133 || kind == 134) {
        return true;
    }
    // The place is tried by creating the file. It is created only where nothing is (never
    // through a link at the name), so an existing file is never truncated, and only the file
    // made here is removed again.
    std::unique_ptr<rio_file> probe(current->createFile(create_exclusive));
    if (probe == nullptr) {
        const uint32_t code = folder->take_error().GetCode();
        const uint32_t number = code == file_error::read_only       ? kMsgReadOnly
                                : code == file_error::access_denied ? kMsgNoPrivileges
                                                                    : kMsgInvalidName;
        (void)tell(kKindError, number, current->getPath());
        return false;
    }
    // The probe is removed by name, so the name must still be the file made here: a local file
    // is recognised by its inode; the program's own file systems are reached by no one else.
    bool ours = true;
    if (const auto* local = dynamic_cast<const posix_file*>(probe.get()); local != nullptr) {
        struct stat made {};
        ours = ::fstat(local->descriptor(), &made) == 0;
        std::unique_ptr<i_dir::iterator> entry(folder->find(current->getEntryName().text()));
        ours = ours && entry != nullptr && entry->ok() && entry->type() == 0 &&
               entry->query_u64() == static_cast<uint64_t>(made.st_ino);
    }
    probe.reset();
    if (ours) {
        folder->remove_file(current->getEntryName().text());
    }
    folder->clear_error();
    (void)current->refresh();
    return true;
}

// Change notification.

bool FXQFileBrowser::watchFolder(const FXQBrowserItem* item) {
    const FXQFileBrowserItem* file = fxqFileItem(item);
    rio_dir* directory = file != nullptr ? file->getDirectory() : nullptr;
    if (directory == nullptr) {
        return false;
    }
    if (notifier_ == nullptr) {
        notifier_ = new Notifier(this);
    }
    for (const auto& watched : watched_) {
        if (watched->relation(directory) == 0) {
            watched->clear_error();
            watched->set_notification(notifier_);
            return watched->take_error().GetCode() == 0;
        }
    }
    std::unique_ptr<rio_dir> own(directory->reopen());
    directory->clear_error();
    if (own == nullptr) {
        return false;
    }
    own->clear_error();
    own->set_notification(notifier_);
    const bool started = own->take_error().GetCode() == 0;
    if (started) {
        watched_.push_back(std::move(own));
    }
    return started;
}

bool FXQFileBrowser::unwatchFolder(const FXQBrowserItem* item) {
    const FXQFileBrowserItem* file = fxqFileItem(item);
    rio_dir* directory = file != nullptr ? file->getDirectory() : nullptr;
    if (directory == nullptr) {
        return false;
    }
    for (auto watched = watched_.begin(); watched != watched_.end(); ++watched) {
        if ((*watched)->relation(directory) == 0) {
            (*watched)->clear_error();
            (void)i_dir::reset_notification(**watched);
            const bool ok = (*watched)->take_error().GetCode() == 0;
            watched_.erase(watched);
            return ok;
        }
    }
    return false;
}

namespace {

// The posted call: the notifier (counted) and a clone of the changed directory. It reaches the
// browser only through the notifier, which forgets the browser when it dies.
struct FolderChangeCall {
    FXQFileBrowser::Notifier* notifier;
    rio_dir* directory;

    static int32_t run(void* argument) {
        std::unique_ptr<FolderChangeCall> call(static_cast<FolderChangeCall*>(argument));
        FXQFileBrowser* browser = call->notifier->LockObject();
        if (browser != nullptr) {
            browser->folderChanged(call->directory);
        }
        call->notifier->UnlockObject();
        call->notifier->release();
        delete call->directory;
        return 0;
    }
};

}  // namespace

void FXQFileBrowser::ForwardChange(FXQFileBrowser& browser, Notifier& notifier, i_dir& dir) {
    auto* changed = dynamic_cast<rio_dir*>(&dir);
    rio_dir* copy = changed != nullptr ? changed->reopen() : nullptr;
    if (copy != nullptr && browser.getApp() != nullptr) {
        notifier.add_ref();
        auto* call = new FolderChangeCall{&notifier, copy};
        if (!browser.getApp()->executeAsync(&FolderChangeCall::run, call)) {
            notifier.release();
            delete call->directory;
            delete call;
        }
    } else {
        delete copy;
    }
}

void FXQFileBrowser::folderChanged(rio_dir* directory) {
    // The folder's watch reported once; it is armed again for the next change.
    for (const auto& watched : watched_) {
        if (watched->relation(directory) == 0 && notifier_ != nullptr) {
            watched->set_notification(notifier_);
            watched->clear_error();
        }
    }
    const FXQFileBrowserItem* root = fxqFileItem(getRoot());
    std::unique_ptr<FXQFileBrowserItem> item(root != nullptr ? root->createFromDirectory(directory)
                                                             : new FXQFileBrowserItem(directory));
    (void)getSet(SET_CHILDLESS).remove(item.get(), false);
    if (FXQBrowserItem::same(item.get(), getCurrentItem())) {
        tellTarget(getCurrentItem());
        scheduleUpdate(REFRESH_TOUCHED);
    }
    FolderChange change{item.get(), 0, 4};
    notifyViews(SEL_COMMAND, &change);
}

// FXQFileBrowserIterator

FXQFileBrowserIterator::FXQFileBrowserIterator(FXQFileBrowser* browser,
                                               const FXQFileBrowserItem* parent,
                                               const FXQBrowser::MountTable& mounts,
                                               uint32_t options)
    : FXQBrowserIterator(parent, mounts),
      item_(parent != nullptr ? new FXQFileBrowserItem(*parent) : nullptr),
      options_(options) {
    (void)browser;
}

FXQFileBrowserIterator::~FXQFileBrowserIterator() = default;

void FXQFileBrowserIterator::step(bool first) {
    std::unique_ptr<io_error_quiet_scope> quiet;
    if ((options_ & QUIET) != 0) {
        quiet = std::make_unique<io_error_quiet_scope>();
    }
    dropCurrent();
    if (first) {
        entries_.reset(item_ != nullptr ? item_->openEntries() : nullptr);
        endCode_ = entries_ == nullptr ? file_error::open : 0;
    } else if (entries_ != nullptr && entries_->ok()) {
        entries_->next();
    }
    if (entries_ != nullptr && entries_->failed()) {
        endCode_ = entries_->last_error().GetCode();
    }
}

void FXQFileBrowserIterator::reset() {
    entries_.reset();
    endCode_ = 0;
    FXQBrowserIterator::reset();
}

bool FXQFileBrowserIterator::start() {
    step(true);
    return FXQBrowserIterator::start();
}

void FXQFileBrowserIterator::next() {
    if (ownValid()) {
        step(false);
    }
    FXQBrowserIterator::next();
}

bool FXQFileBrowserIterator::ownValid() const {
    return entries_ != nullptr && entries_->ok();
}

bool FXQFileBrowserIterator::endedNormally() const {
    return endCode_ == file_error::end_of_file;
}

FXQBrowserItem* FXQFileBrowserIterator::fetch() {
    if (ownValid()) {
        return item_->createChild(entries_.get());
    }
    return FXQBrowserIterator::fetch();
}
