// Typing into the text editor beside typing into a std::u16string, and loading large texts.
//
// 10,000 single-unit inserts at the middle of an unwrapped text of 16 KiB and of 1 MiB (lines of
// 63 units), each a replace through the editor's gap buffer with its row bookkeeping, and the
// same inserts into a std::u16string of the same text. The gap moves to the middle once, so the
// time per insert at 1 MiB should stay within twice that at 16 KiB; the ratio to the string is
// reported. Then setText and the first layout of a wrapped 1 MiB and 4 MiB text: the 4 MiB text
// should take within 5 times as long. Figures are the best of several rounds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/measure.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/widgets/fx_text.h"
#include "toolkit/window/fx_composite.h"

namespace {

constexpr int kInserts = 10000;
constexpr int kRounds = 5;

std::u16string MakeText(size_t units) {
    static const char16_t kWords[] = u"lorem ipsum dolor sit amet consectetur adipiscing elit ";
    std::u16string s;
    s.reserve(units);
    size_t column = 0;
    for (size_t i = 0; s.size() < units; ++i) {
        if (++column == 64) {
            s += u'\n';
            column = 0;
        } else {
            s += kWords[i % (sizeof kWords / sizeof kWords[0] - 1)];
        }
    }
    return s;
}

FXString Str(const std::u16string& s) {
    return FXString(s.data(), static_cast<int32_t>(s.size()));
}

// Seconds per insert, the best of the rounds.
double PerInsert(FXComposite* shell, const std::u16string& content) {
    double best = 1e30;
    const FXString unit(u"x");
    for (int round = 0; round < kRounds; ++round) {
        auto* text = new FXText(shell, nullptr, 0, 0);
        text->create();
        text->position(0, 0, 600, 400);
        text->setText(Str(content));
        text->layout();
        const int32_t middle = text->getLength() / 2;
        best = std::min(best, Bench::Seconds([&] {
                            for (int i = 0; i < kInserts; ++i) {
                                text->replaceText(middle + i, 0, unit);
                            }
                        }));
        delete text;
    }
    return best / kInserts;
}

double StringPerInsert(const std::u16string& content) {
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        std::u16string s = content;
        const size_t middle = s.size() / 2;
        best = std::min(best, Bench::Seconds([&] {
                            for (int i = 0; i < kInserts; ++i) {
                                s.insert(middle + i, 1, u'x');
                            }
                            Bench::Touch(s.data());
                        }));
    }
    return best / kInserts;
}

double LoadAndLayout(FXComposite* shell, const std::u16string& content) {
    double best = 1e30;
    const FXString text = Str(content);
    for (int round = 0; round < 3; ++round) {
        auto* editor = new FXText(shell, nullptr, 0, TEXT_WORDWRAP);
        editor->create();
        editor->position(0, 0, 600, 400);
        best = std::min(best, Bench::Seconds([&] {
                            editor->setText(text);
                            editor->layout();
                        }));
        delete editor;
    }
    return best;
}

}  // namespace

int main() {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(32, 640, 480));
    auto* shell = new FXComposite(screen.root, 0, 0, 0, 640, 480);
    shell->setFlags(FLAG_SHELL);
    shell->show();
    shell->create();

    const std::u16string small = MakeText(16 * 1024);
    const std::u16string large = MakeText(1024 * 1024);
    const double textSmall = PerInsert(shell, small);
    const double textLarge = PerInsert(shell, large);
    const double stringSmall = StringPerInsert(small);
    const double stringLarge = StringPerInsert(large);
    std::printf("insert at 16 KiB: text %.3f us, string %.3f us, text/string %.2f\n",
                textSmall * 1e6, stringSmall * 1e6, textSmall / stringSmall);
    std::printf("insert at 1 MiB:  text %.3f us, string %.3f us, text/string %.2f\n",
                textLarge * 1e6, stringLarge * 1e6, textLarge / stringLarge);
    std::printf("text 1 MiB / 16 KiB per insert: %.2f (within 2)\n", textLarge / textSmall);

    const double load1 = LoadAndLayout(shell, large);
    const double load4 = LoadAndLayout(shell, MakeText(4 * 1024 * 1024));
    std::printf(
        "setText and first wrapped layout: 1 MiB %.1f ms, 4 MiB %.1f ms, ratio %.2f "
        "(within 5)\n",
        load1 * 1e3, load4 * 1e3, load4 / load1);
    delete shell;
    return 0;
}
