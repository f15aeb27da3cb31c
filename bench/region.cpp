// Region operations of a window stack, GrRegion beside pixman_region32 on the same sequence.
//
// Twenty windows lie on a 1024x768 screen. At every step one window moves; the screen area it
// leaves is exposed (old rectangle minus new, minus what the windows above cover), and each
// window's visible region is computed again from the top down: its rectangle minus the union of
// the windows above it. Both libraries run the same operations; the covered areas they compute are
// compared so that both did the same work.
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "graphics/region/gr_region.h"

namespace {

// With these values a step costs 20 × 2 operations for the visible regions and 2 for the exposed
// one, so a run counts 400 × 42 = 16800.
constexpr int kWindows = 20;
constexpr int kSteps = 400;
constexpr int kRounds = 7;

struct Step {
    int window;
    GrRect to;
};

struct Workload {
    std::vector<GrRect> start;
    std::vector<Step> steps;
};

// The seed is fixed, so both libraries and repeated runs of one build get the same windows.
// Rectangles may hang over the screen edges, from x = -40 up to a right edge of 1064, and nothing
// clips them later.
Workload MakeWorkload() {
    std::mt19937 random(20240607);
    auto window = [&]() {
        const int w = std::uniform_int_distribution<int>(120, 600)(random);
        const int h = std::uniform_int_distribution<int>(90, 450)(random);
        const int x = std::uniform_int_distribution<int>(-40, 1024 - w + 40)(random);
        const int y = std::uniform_int_distribution<int>(0, 768 - h + 20)(random);
        return GrRect{x, y, x + w, y + h};
    };
    Workload load;
    for (int i = 0; i < kWindows; ++i) {
        load.start.push_back(window());
    }
    for (int i = 0; i < kSteps; ++i) {
        // Braces evaluate from left to right, so the window index is drawn from the generator
        // before its new rectangle.
        load.steps.push_back(
            {std::uniform_int_distribution<int>(0, kWindows - 1)(random), window()});
    }
    return load;
}

// Sums width times height over the spans of each band. The spans of a band share its top and
// bottom, and x2 and bottom are exclusive, so a span from 10 to 30 in a band from 0 to 5 adds 100.
int64_t Area(const GrRegion& region) {
    int64_t area = 0;
    for (int32_t i = 0; i < region.bandCount(); ++i) {
        const GrBand& band = region.bands()[i];
        for (int32_t k = 0; k < band.list.count; ++k) {
            area += static_cast<int64_t>(band.list.spans[k].x2 - band.list.spans[k].x1) *
                    (band.bottom - band.top);
        }
    }
    return area;
}

int64_t Area(pixman_region32_t* region) {
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(region, &n);
    int64_t area = 0;
    for (int i = 0; i < n; ++i) {
        area += static_cast<int64_t>(boxes[i].x2 - boxes[i].x1) * (boxes[i].y2 - boxes[i].y1);
    }
    return area;
}

// Returns the sum of the visible and exposed areas, operations counted in `ops`.
int64_t RunOurs(const Workload& load, long& ops) {
    // A private copy, because the steps move windows in place and each timed round has to start
    // from the same stack.
    std::vector<GrRect> windows = load.start;
    GrRegion above;
    GrRegion visible;
    GrRegion exposed;
    int64_t total = 0;
    ops = 0;
    for (const Step& step : load.steps) {
        // The exposed area starts from the old rectangle, so it is taken before the new one
        // overwrites it. A window moving from (0,0)-(200,100) to (50,0)-(250,100) leaves a strip
        // of 50 × 100 = 5000 pixels here.
        exposed.setRect(windows[step.window]);
        exposed.subtract(step.to);
        windows[step.window] = step.to;
        above.clear();
        // Index 0 is the topmost window, and a move does not change the order. Each rectangle
        // joins the union only after its own visible part is computed; otherwise it would cover
        // itself and leave nothing visible.
        for (const GrRect& r : windows) {
            visible.setRect(r);
            visible.subtract(above);
            above.unite(r);
            total += Area(visible);
            ops += 2;
        }
        // By now the union holds the whole stack, the moved window included, so what stays exposed
        // is the area that no window covers.
        exposed.subtract(above);
        total += Area(exposed);
        ops += 2;
    }
    return total;
}

int64_t RunPixman(const Workload& load, long& ops) {
    std::vector<GrRect> windows = load.start;
    pixman_region32_t above;
    pixman_region32_t visible;
    pixman_region32_t exposed;
    pixman_region32_t rect;
    pixman_region32_init(&above);
    pixman_region32_init(&visible);
    pixman_region32_init(&exposed);
    pixman_region32_init(&rect);
    // pixman's init_rect does not release what the region held before, hence the fini first. That
    // in turn needs an initialized region, which the four init calls above provide.
    auto set = [](pixman_region32_t* r, const GrRect& g) {
        pixman_region32_fini(r);
        pixman_region32_init_rect(r, g.x1, g.y1, static_cast<unsigned>(g.x2 - g.x1),
                                  static_cast<unsigned>(g.y2 - g.y1));
    };
    int64_t total = 0;
    ops = 0;
    for (const Step& step : load.steps) {
        set(&exposed, windows[step.window]);
        set(&rect, step.to);
        // pixman allows the destination to be one of the sources, so the loop updates its regions
        // in place as the GrRegion run does.
        pixman_region32_subtract(&exposed, &exposed, &rect);
        windows[step.window] = step.to;
        pixman_region32_clear(&above);
        for (const GrRect& r : windows) {
            set(&visible, r);
            pixman_region32_subtract(&visible, &visible, &above);
            pixman_region32_union_rect(&above, &above, r.x1, r.y1,
                                       static_cast<unsigned>(r.x2 - r.x1),
                                       static_cast<unsigned>(r.y2 - r.y1));
            total += Area(&visible);
            ops += 2;
        }
        pixman_region32_subtract(&exposed, &exposed, &above);
        total += Area(&exposed);
        ops += 2;
    }
    pixman_region32_fini(&above);
    pixman_region32_fini(&visible);
    pixman_region32_fini(&exposed);
    pixman_region32_fini(&rect);
    return total;
}

// Keeps the fastest round, the one least disturbed by other work. The area and operation count
// come from the last round, which is enough because each round repeats the same workload.
template <class Run>
double BestMilliseconds(Run run, int64_t& result, long& ops) {
    double best = 1e30;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        result = run(ops);
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

}  // namespace

int main() {
    const Workload load = MakeWorkload();
    int64_t ours = 0;
    int64_t theirs = 0;
    long ops = 0;
    long pixmanOps = 0;
    const double oursMs = BestMilliseconds([&](long& n) { return RunOurs(load, n); }, ours, ops);
    const double pixmanMs =
        BestMilliseconds([&](long& n) { return RunPixman(load, n); }, theirs, pixmanOps);
    // The timings are printed only if the totals agree. The areas are summed inside the timed
    // runs, so reading the results out is part of both figures.
    if (ours != theirs || ops != pixmanOps) {
        std::fprintf(stderr, "region: the two libraries computed different areas\n");
        return 1;
    }
    std::printf("region: %ld unions and subtractions of a %d-window stack, best of %d\n", ops,
                kWindows, kRounds);
    std::printf(
        "region: GrRegion %.2f ms, pixman_region32 %.2f ms, ratio %.2f (GrRegion / pixman)\n",
        oursMs, pixmanMs, oursMs / pixmanMs);
    return 0;
}
