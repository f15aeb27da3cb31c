// The icon list's order by a column (folded texts against Python's casefold, numbers against
// its float, a total order on mixed texts), the turns of the sort direction, and the settings
// read back by Python's configparser and loaded from files it wrote.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/settings/fx_registry.h"
#include "widgetlib/iconlist/fxq_header.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using IconListTesting::ListFixture;

constexpr int32_t kDetails = FXQIconList::COLUMN_KEY_DETAILS;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Utf8(const FXString& text) {
    std::string utf8;
    text.unicodeString().toUTF8String(utf8);
    return utf8;
}

FXString Text(const std::string& utf8) {
    return FXString(utf8.c_str(), "UTF-8");
}

// A DETAILS list of n items in one folder, shown.
struct SortFixture {
    explicit SortFixture(int n, uint32_t options = ICONLIST_DEFAULT_COLUMNS)
        : f(32, 320, 240, options) {
        folder = f.browser->add(0, true);
        for (int i = 0; i < n; ++i) {
            ids.push_back(f.browser->add(folder, false));
        }
    }
    void Show() { f.Show(folder, FXQIconList::VIEW_DETAILS); }
    std::vector<FXQIconItem*> Items() const {
        std::vector<FXQIconItem*> items;
        for (FXQTerminal* child : f.Group(0)->getChildren()) {
            items.push_back(static_cast<FXQIconItem*>(child));
        }
        return items;
    }
    std::vector<std::string> Order(int32_t key) const {
        std::vector<std::string> texts;
        for (FXQIconItem* item : Items()) {
            texts.push_back(Utf8(item->getText(key)));
        }
        return texts;
    }

    ListFixture f;
    int folder = 0;
    std::vector<int> ids;
};

std::string Python(TestSupport::Sandbox& sandbox, const std::string& script,
                   const std::string& argument = "") {
    sandbox.WriteFile("script.py", script);
    return TestSupport::ShellChecked("/usr/bin/python3 '" + sandbox.File("script.py") + "' " +
                                     argument);
}

// Random words over accented Latin, Greek and Cyrillic letters of both cases, distinct after
// folding; Python prints them in a shuffled order, then sorted by their folded text.
TEST(FXQIconListSort, TextColumnFollowsPythonsCasefoldOrder) {
    TestSupport::Sandbox sandbox;
    const std::vector<std::string> lines = Lines(
        Python(sandbox,
               "import random\n"
               "random.seed(103)\n"
               "letters = 'aAáÁàçÇéÉèêëíîïñÑóÓôöÖúüÜzZ' + 'αΑβΒγΓδΔεΕλΛμΜπΠσςΣωΩ' + "
               "'аАбБвВгГдДёЁжЖзЗиИкКяЯ'\n"
               "words, seen = [], set()\n"
               "while len(words) < 60:\n"
               "    w = ''.join(random.choice(letters) for _ in range(random.randint(1, 6)))\n"
               "    if w.casefold() not in seen:\n"
               "        seen.add(w.casefold()); words.append(w)\n"
               "for w in words: print(w)\n"
               "for w in sorted(words, key=str.casefold): print(w)\n"));
    ASSERT_EQ(lines.size(), 120u);
    SortFixture s(60);
    for (int i = 0; i < 60; ++i) {
        s.f.browser->titles[s.ids[static_cast<size_t>(i)]] = Text(lines[static_cast<size_t>(i)]);
    }
    s.Show();
    s.f.list->setSortColumn(FXQIconList::COLUMN_KEY_NAME, 1);
    s.f.list->sortItems();
    EXPECT_EQ(s.Order(FXQIconList::COLUMN_KEY_NAME),
              std::vector<std::string>(lines.begin() + 60, lines.end()));
    s.f.list->setSortColumn(FXQIconList::COLUMN_KEY_NAME, -1);
    s.f.list->sortItems();
    EXPECT_EQ(s.Order(FXQIconList::COLUMN_KEY_NAME),
              std::vector<std::string>(lines.rbegin(), lines.rbegin() + 60));
}

// Texts equal after folding ("STRASSE", "straße", "Straße") keep their order, in both directions,
// as Python's stable sort keeps them; the items are told apart by their DETAILS cell.
TEST(FXQIconListSort, TextsEqualAfterFoldingKeepTheirOrder) {
    TestSupport::Sandbox sandbox;
    const std::vector<std::string> lines = Lines(Python(
        sandbox,
        "import random\n"
        "random.seed(11)\n"
        "words = ['STRASSE', 'straße', 'Straße', 'strasse', 'ǅ', 'ǆ', 'Ǆ', 'Σ', 'ς', 'σ',\n"
        "         'apple', 'APPLE', 'Apple', 'b', 'B']\n"
        "rows = [(random.choice(words), str(i)) for i in range(80)]\n"
        "for w, i in rows: print(w + ' ' + i)\n"
        "for w, i in sorted(rows, key=lambda r: r[0].casefold()): print(i)\n"
        "for w, i in sorted(rows, key=lambda r: r[0].casefold(), reverse=True): print(i)\n"));
    ASSERT_EQ(lines.size(), 240u);
    SortFixture s(80);
    for (int i = 0; i < 80; ++i) {
        const std::string& row = lines[static_cast<size_t>(i)];
        s.f.browser->titles[s.ids[static_cast<size_t>(i)]] = Text(row.substr(0, row.find(' ')));
    }
    s.Show();
    // The list sorted them when shown: each item gets the number of its row.
    for (FXQIconItem* item : s.Items()) {
        const int id = ViewsTesting::IdOf(s.f.list->itemOf(item));
        size_t row = 0;
        while (s.ids[row] != id) {
            ++row;
        }
        item->setText(kDetails, Text(std::to_string(row)));
    }
    // In the order of the rows, as Python's sort starts.
    s.f.list->setSortColumn(kDetails, 1);
    s.f.list->getHeader()->getItemColumn(s.f.list->getHeader()->findColumn(kDetails))->flags |=
        COLUMN_NUMERIC;
    s.f.list->sortItems();
    s.f.list->setSortColumn(FXQIconList::COLUMN_KEY_NAME, 1);
    s.f.list->sortItems();
    EXPECT_EQ(s.Order(kDetails), std::vector<std::string>(lines.begin() + 80, lines.begin() + 160));
    s.f.list->setSortColumn(kDetails, 1);
    s.f.list->sortItems();
    s.f.list->setSortColumn(FXQIconList::COLUMN_KEY_NAME, -1);
    s.f.list->sortItems();
    EXPECT_EQ(s.Order(kDetails), std::vector<std::string>(lines.begin() + 160, lines.end()));
}

// Numbers by value ("9" before "10"), then the texts that are no number by folded text.
TEST(FXQIconListSort, NumericColumnPutsNumbersByValueThenOtherTexts) {
    TestSupport::Sandbox sandbox;
    const std::vector<std::string> lines = Lines(
        Python(sandbox,
               "import random, math\n"
               "random.seed(7)\n"
               "texts = ['9', '10', '-3', '0', '2.5', 'NaN', '', 'apple', 'Banana', 'x1']\n"
               "texts += [str(random.randint(-500, 500)) for _ in range(20)]\n"
               "texts += ['%.2f' % random.uniform(-100, 100) for _ in range(10)]\n"
               "random.shuffle(texts)\n"
               "def num(t):\n"
               "    try:\n"
               "        v = float(t)\n"
               "        return None if math.isnan(v) else v\n"
               "    except ValueError:\n"
               "        return None\n"
               "key = lambda t: (0, num(t), '') if num(t) is not None else (1, 0, t.casefold())\n"
               "for t in texts: print(t)\n"
               "for t in sorted(texts, key=key): print(t)\n"));
    ASSERT_EQ(lines.size(), 80u);
    SortFixture s(40);
    s.Show();
    s.f.list->getHeader()->getItemColumn(s.f.list->getHeader()->findColumn(kDetails))->flags |=
        COLUMN_NUMERIC;
    std::vector<FXQIconItem*> items = s.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        items[i]->setText(kDetails, Text(lines[i]));
    }
    s.f.list->setSortColumn(kDetails, 1);
    s.f.list->sortItems();
    const std::vector<std::string> expected(lines.begin() + 40, lines.end());
    EXPECT_EQ(s.Order(kDetails), expected);

    // The comparison is an order: antisymmetric and transitive over every pair and triple.
    items = s.Items();
    for (FXQIconItem* a : items) {
        for (FXQIconItem* b : items) {
            const int32_t ab = s.f.list->compareItems(a, b, kDetails);
            ASSERT_EQ(ab, -s.f.list->compareItems(b, a, kDetails))
                << Utf8(a->getText(kDetails)) << " / " << Utf8(b->getText(kDetails));
            for (FXQIconItem* c : items) {
                if (ab <= 0 && s.f.list->compareItems(b, c, kDetails) <= 0) {
                    ASSERT_LE(s.f.list->compareItems(a, c, kDetails), 0);
                }
            }
        }
    }
}

TEST(FXQIconListSort, CompareItemsByCheckModelOrderAndMissingColumns) {
    SortFixture s(2);
    s.Show();
    std::vector<FXQIconItem*> items = s.Items();
    // No column with that key.
    EXPECT_EQ(s.f.list->compareItems(items[0], items[1], 12345), 0);
    // Case only: equal without the numeric flag.
    items[0]->setText(kDetails, FXString(u"apple"));
    items[1]->setText(kDetails, FXString(u"APPLE"));
    EXPECT_EQ(s.f.list->compareItems(items[0], items[1], kDetails), 0);
    items[1]->setText(kDetails, FXString(u"Banana"));
    EXPECT_EQ(s.f.list->compareItems(items[0], items[1], kDetails), -1);
    // With the model order flag, the browser items' data words decide.
    FXQIconList::Column* details =
        s.f.list->getHeader()->getItemColumn(s.f.list->getHeader()->findColumn(kDetails));
    details->flags |= COLUMN_MODEL_ORDER;
    s.f.list->itemOf(items[0])->data = 9;
    s.f.list->itemOf(items[1])->data = 2;
    EXPECT_EQ(s.f.list->compareItems(items[0], items[1], kDetails), 1);
    EXPECT_EQ(s.f.list->compareItems(items[1], items[0], kDetails), -1);
}

// (sort column and direction before, the column's last direction, the column clicked) →
// the direction after, for the column clicked and the list.
TEST(FXQIconListSort, SortByColumnTurnsTheCurrentColumnAndKeepsOthers) {
    const struct {
        int32_t listKey;
        int32_t listOrder;
        int32_t lastDirection;
        int32_t clicked;
        int32_t expected;
    } kCases[] = {
        {FXQIconList::COLUMN_KEY_NAME, 1, 0, FXQIconList::COLUMN_KEY_NAME, -1},
        {FXQIconList::COLUMN_KEY_NAME, -1, 0, FXQIconList::COLUMN_KEY_NAME, 1},
        {FXQIconList::COLUMN_KEY_NAME, 1, -1, FXQIconList::COLUMN_KEY_NAME, 1},
        {FXQIconList::COLUMN_KEY_NAME, 1, 1, FXQIconList::COLUMN_KEY_NAME, -1},
        {FXQIconList::COLUMN_KEY_NAME, 1, 0, kDetails, 1},
        {FXQIconList::COLUMN_KEY_NAME, 1, -1, kDetails, -1},
        {FXQIconList::COLUMN_KEY_NAME, -1, 1, kDetails, 1},
    };
    for (const auto& c : kCases) {
        SortFixture s(3);
        s.Show();
        FXQHeader* header = s.f.list->getHeader();
        s.f.list->setSortColumn(c.listKey, c.listOrder);
        header->getItemColumn(header->findColumn(c.clicked))->sortDirection = c.lastDirection;
        s.f.list->sortByKey(c.clicked);
        EXPECT_EQ(s.f.list->getSortColumn(), c.clicked);
        EXPECT_EQ(s.f.list->getSortOrder(), c.expected) << c.clicked << " " << c.lastDirection;
        EXPECT_EQ(header->getItemColumn(header->findColumn(c.clicked))->sortDirection, c.expected);
    }
    // Twice on the sort column: descending, then ascending again.
    SortFixture s(3);
    s.Show();
    s.f.list->sortByKey(FXQIconList::COLUMN_KEY_NAME);
    EXPECT_EQ(s.f.list->getSortOrder(), -1);
    s.f.list->sortByKey(FXQIconList::COLUMN_KEY_NAME);
    EXPECT_EQ(s.f.list->getSortOrder(), 1);
}

// The six entries, read back by configparser.
TEST(FXQIconListSettings, SavedEntriesAreReadBackByConfigparser) {
    SortFixture s(2);
    s.f.list->setSettingsKey(u"files");
    s.f.list->setGroupingEnabled(true);
    s.Show();
    s.f.list->setSortColumn(kDetails, -1);
    s.f.list->setGroupKey(FXQIconList::COLUMN_KEY_NAME);
    s.f.list->saveSettings();
    TestSupport::Sandbox sandbox;
    const std::string file = sandbox.File("registry");
    ASSERT_TRUE(s.f.screen.app.reg()->writeFile(FXString(file.c_str(), "")));
    EXPECT_EQ(Python(sandbox,
                     "import configparser, sys\n"
                     "c = configparser.ConfigParser(interpolation=None)\n"
                     "c.optionxform = str\n"
                     "c.read(sys.argv[1])\n"
                     "print(sorted(c['files'].items()))\n",
                     "'" + file + "'"),
              "[('ColOrd', 'NAME,DETAILS,'), ('ColVis', 'NAME,DETAILS,'), "
              "('GroupColumnN', 'NAME'), ('SortColumnN', 'DETAILS'), ('SortOrder', '-1'), "
              "('ViewStyle', 'DETAILS')]\n");
}

// Files configparser wrote, loaded into a new list whose header starts as CHECK (hidden),
// NAME, DETAILS: (entries) → header order, visible columns, sort column and direction, group
// column.
TEST(FXQIconListSettings, FilesWrittenByConfigparserLoadAsStored) {
    constexpr int32_t kNone = FXQIconList::NO_GROUP_KEY;
    const std::vector<std::string> kStart{"CHECK", "NAME", "DETAILS"};
    const std::vector<std::string> kShown{"NAME", "DETAILS"};
    const struct {
        const char* entries;  // Python dict literal of the section
        std::vector<std::string> order;
        std::vector<std::string> visible;
        int32_t sortKey;
        int32_t sortOrder;
        int32_t groupKey;
    } kCases[] = {
        {"{'ColOrd': 'DETAILS,NAME,'}",
         {"DETAILS", "NAME", "CHECK"},
         {"DETAILS", "NAME"},
         0,
         1,
         kNone},
        // Unknown and empty names leave no gap.
        {"{'ColOrd': 'BOGUS,DETAILS,'}",
         {"DETAILS", "CHECK", "NAME"},
         {"DETAILS", "NAME"},
         0,
         1,
         kNone},
        {"{'ColOrd': ',NAME,CHECK,'}",
         {"NAME", "CHECK", "DETAILS"},
         {"NAME", "DETAILS"},
         0,
         1,
         kNone},
        // Only as many fields as the header has columns are looked at.
        {"{'ColOrd': 'A,B,C,DETAILS,'}",
         {"CHECK", "NAME", "DETAILS"},
         {"NAME", "DETAILS"},
         0,
         1,
         kNone},
        // An empty visibility list changes nothing; one naming NAME hides the others.
        {"{'ColVis': ''}", {"CHECK", "NAME", "DETAILS"}, {"NAME", "DETAILS"}, 0, 1, kNone},
        {"{'ColVis': 'NAME,'}", {"CHECK", "NAME", "DETAILS"}, {"NAME"}, 0, 1, kNone},
        {"{'ColVis': 'CHECK,NOPE,'}", {"CHECK", "NAME", "DETAILS"}, {"CHECK"}, 0, 1, kNone},
        // Naming no column of the list would hide them all: taken as naming none.
        {"{'ColVis': 'NOPE,'}", {"CHECK", "NAME", "DETAILS"}, {"NAME", "DETAILS"}, 0, 1, kNone},
        {"{'ColVis': ',,'}", {"CHECK", "NAME", "DETAILS"}, {"NAME", "DETAILS"}, 0, 1, kNone},
        // The direction: negative descending, anything else ascending (0 and junk included).
        {"{'SortColumnN': 'DETAILS', 'SortOrder': '-1'}", kStart, kShown, kDetails, -1, kNone},
        {"{'SortColumnN': 'DETAILS', 'SortOrder': '-7'}", kStart, kShown, kDetails, -1, kNone},
        {"{'SortColumnN': 'DETAILS', 'SortOrder': '0'}", kStart, kShown, kDetails, 1, kNone},
        {"{'SortColumnN': 'DETAILS', 'SortOrder': '5'}", kStart, kShown, kDetails, 1, kNone},
        {"{'SortColumnN': 'DETAILS', 'SortOrder': ''}", kStart, kShown, kDetails, 1, kNone},
        {"{'SortColumnN': 'DETAILS', 'SortOrder': 'x'}", kStart, kShown, kDetails, 1, kNone},
        // Names match exactly.
        {"{'SortColumnN': 'details', 'SortOrder': '-1'}", kStart, kShown, 0, 1, kNone},
        {"{'GroupColumnN': 'DETAILS'}", kStart, kShown, 0, 1, kDetails},
        {"{'GroupColumnN': ''}", kStart, kShown, 0, 1, kNone},
        {"{'Other': '1', 'ViewStyle': 'NOSUCH'}", kStart, kShown, 0, 1, kNone},
    };
    for (const auto& c : kCases) {
        TestSupport::Sandbox sandbox;
        const std::string file = sandbox.File("registry");
        Python(sandbox,
               "import configparser, sys\n"
               "c = configparser.ConfigParser(interpolation=None)\n"
               "c.optionxform = str\n"
               "c['files'] = " +
                   std::string(c.entries) +
                   "\n"
                   "with open(sys.argv[1], 'w') as f: c.write(f)\n",
               "'" + file + "'");
        SortFixture s(2);
        ASSERT_TRUE(s.f.screen.app.reg()->readFile(FXString(file.c_str(), ""), true));
        s.f.list->setSettingsKey(u"files");
        s.f.list->setGroupingEnabled(true);
        s.f.list->addColumn(FXQIconList::COLUMN_KEY_CHECK);
        s.Show();
        FXQHeader* header = s.f.list->getHeader();
        std::vector<std::string> order;
        std::vector<std::string> visible;
        for (int32_t i = 0; i < header->getNumItems(); ++i) {
            const FXQIconList::Column* column = header->getItemColumn(i);
            order.push_back(Utf8(column->name));
            if ((column->flags & COLUMN_HIDDEN) == 0) {
                visible.push_back(Utf8(column->name));
            }
        }
        EXPECT_EQ(order, c.order) << c.entries;
        EXPECT_EQ(visible, c.visible) << c.entries;
        EXPECT_EQ(s.f.list->getSortColumn(), c.sortKey) << c.entries;
        EXPECT_EQ(s.f.list->getSortOrder(), c.sortOrder) << c.entries;
        EXPECT_EQ(s.f.list->getGroupColumn(), c.groupKey) << c.entries;
        EXPECT_EQ(s.f.list->getViewStyle(), FXQIconList::VIEW_DETAILS) << c.entries;
        s.f.screen.app.reg()->deleteSection(u"files");
    }
}

// Without a settings key nothing is read or written.
TEST(FXQIconListSettings, NoKeyNoAccess) {
    SortFixture s(1);
    s.f.screen.app.reg()->writeStringEntry(u"files", u"ViewStyle", u"LIST");
    s.Show();
    s.f.list->addViewStyle(FXQIconList::VIEW_LIST);
    EXPECT_EQ(s.f.list->getViewStyle(), FXQIconList::VIEW_DETAILS);
    EXPECT_FALSE(s.f.list->loadSettings());
    s.f.screen.app.reg()->deleteSection(u"files");
    s.f.list->saveSettings();
    EXPECT_FALSE(s.f.screen.app.reg()->existingEntry(u"files", u"ViewStyle"));
}

}  // namespace CORVALEN_UNIT
}  // namespace
