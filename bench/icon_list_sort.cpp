// The icon list's sort by a text column: 100,000 items named by random words of accented Latin,
// Greek and Cyrillic letters, in a shuffled order, sorted once by the list (its stable merge
// sort over the case-folded comparison of the name cells) beside std::stable_sort of the same
// texts with ICU's u_strcasecmp. Figure: the time ratio (at most 1.5).
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/icon_list_setup.h"
#include "bench/measure.h"
#include "graphics/cursor/gr_cursor.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browserview/testing/scripted_browser.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

namespace {

constexpr int kItems = 100000;

std::vector<FXString> Words(int count) {
    const std::u16string letters =
        u"aAáÁàçÇéÉèêëíîïñÑóÓôöÖúüÜzZbcdmnst"
        u"αΑβΒγΓδΔεΕλΛμΜπΠσςΣωΩ"
        u"аАбБвВгГдДёЁжЖзЗиИкКяЯ";
    std::mt19937 random(103);
    std::uniform_int_distribution<size_t> letter(0, letters.size() - 1);
    std::uniform_int_distribution<int> length(3, 12);
    std::vector<FXString> words;
    for (int i = 0; i < count; ++i) {
        std::u16string word;
        for (int n = length(random); n > 0; --n) {
            word += letters[letter(random)];
        }
        words.emplace_back(word.c_str());
    }
    return words;
}

}  // namespace

int main() {
    WidgetlibTesting::QuelmarOnScreen screen(Platform::FramebufferMode::Standard(32, 1024, 768));
    GrSetCursor(nullptr);
    Bench::ListedFolder listed = Bench::MakeDetailsList(
        screen, kItems, ICONLIST_DEFAULT_COLUMNS | ICONLIST_UNSORTED, 400, 400);
    FXQIconList* list = listed.list;

    const std::vector<FXString> words = Words(kItems);
    size_t next = 0;
    for (auto it = list->begin(); !it.atEnd(); ++it) {
        static_cast<FXQIconItem*>(*it)->setText(FXQIconList::COLUMN_KEY_NAME, words[next++]);
    }
    list->setSortColumn(FXQIconList::COLUMN_KEY_NAME, 1);
    const double ours = Bench::Seconds([&] { list->sortItems(); });

    std::vector<FXString> texts(words.begin(), words.begin() + static_cast<long>(next));
    const double peer = Bench::Seconds([&] {
        std::stable_sort(texts.begin(), texts.end(), [](const FXString& a, const FXString& b) {
            UErrorCode status = U_ZERO_ERROR;
            return u_strCaseCompare(reinterpret_cast<const UChar*>(a.text()), a.length(),
                                    reinterpret_cast<const UChar*>(b.text()), b.length(),
                                    U_FOLD_CASE_DEFAULT, &status) < 0;
        });
    });
    // The two orders agree.
    size_t same = 0;
    next = 0;
    for (auto it = list->begin(); !it.atEnd(); ++it, ++next) {
        same += static_cast<FXQIconItem*>(*it)->getText(FXQIconList::COLUMN_KEY_NAME) == texts[next]
                    ? 1
                    : 0;
    }
    std::printf(
        "%zu items sorted by a text column: the list %.3f s, std::stable_sort with "
        "u_strCaseCompare %.3f s, time ratio %.3f (at most 1.5); %zu of %zu in the same place\n",
        next, ours, peer, ours / peer, same, next);
    delete listed.shell;
    return 0;
}
