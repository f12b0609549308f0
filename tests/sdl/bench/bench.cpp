// Measures the real backend running the real game: frame pacing, the work of one pass in each
// scene against a pass that only clears and presents, the longest pass at each scene change, and
// the resident memory over whole game cycles. Run from a data folder, in an X server, by
// scripts/bench-pacing and scripts/bench-scenes (which say how).
//
//   laneguard_sdl_bench pacing N         N paced passes of the title screen
//   laneguard_sdl_bench scenes           clear-and-present baseline, then one whole game, paced
//   laneguard_sdl_bench memory N         N whole games without pacing; RSS after each
//   laneguard_sdl_bench shots DIR K      one game without pacing, a screenshot every K passes
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/winmain.h"
#include "platform/backend.h"
#include "platform/dxlib.h"
#include "platform/sdl/sdl_backend.h"

namespace {

enum Scene { kNone = -1, kTitle = 0, kBattle = 1, kEnding = 2 };
const char* kSceneNames[] = {"title and opening", "battle", "ending"};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(
        v.size() - 1, static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size()))) - (p > 0 ? 1 : 0));
    return v[i];
}
double Mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
}

// CPU time of the calling thread, in milliseconds: what the pass cost, whatever else the
// machine is doing.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

long RssKiB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The SDL backend, watching which scene runs (by what it loads) and how busy each pass is.
class BenchBackend : public platform::SdlBackend {
public:
    struct PassRecord {
        int pass;
        Scene scene;
        double workMs;
        double cpuMs;  // thread CPU from the previous flip's end to this flip's end
        double periodMs;
        int ovals;
        bool loaded;
    };

    Scene scene = kNone;
    std::vector<PassRecord> records;
    std::vector<long> rssAtTitle;  // RSS when each title scene starts
    int titles = 0;
    int battles = 0;
    int endings = 0;

    // The loads: pictures known by their bytes (the backend sees no paths), sounds by their path.
    int MakeImage(const std::vector<unsigned char>& png, int w, int h) override {
        const std::string p = PathOf(png);
        if (p == "pic/Titlelogo.png") Enter(kTitle);
        if (p == "pic/chara/BGA.png") Enter(kBattle);
        if (p == "pic/window1.png") Enter(kEnding);
        loadedThisPass_ = true;
        const double t0 = ThreadCpuMs();
        const int h2 = SdlBackend::MakeImage(png, w, h);
        NoteLoad(p, t0);
        return h2;
    }
    int MakeSound(const std::string& path, std::shared_ptr<const std::vector<unsigned char>> ogg,
                  double seconds) override {
        loadedThisPass_ = true;
        const std::string p = path;
        const double t0 = ThreadCpuMs();
        const int h = SdlBackend::MakeSound(path, std::move(ogg), seconds);
        NoteLoad(p, t0);
        return h;
    }
    // Every load's decode time, by path (the last one of each path).
    std::map<std::string, double> loadMs;
    int DrawTextRun(int x, int y, unsigned int color, std::string_view text, const platform::FontState& font,
                    const platform::DrawState& state) override {
        const double t0 = ThreadCpuMs();
        const int r = SdlBackend::DrawTextRun(x, y, color, text, font, state);
        const double ms = ThreadCpuMs() - t0;
        if (ms > slowestTextMs) slowestTextMs = ms;
        return r;
    }
    double slowestTextMs = 0;
    int DrawEllipse(int x, int y, int rx, int ry, unsigned int color, bool fill,
                    const platform::DrawState& state) override {
        ++ovals_;
        return SdlBackend::DrawEllipse(x, y, rx, ry, color, fill, state);
    }
    int Present() override {
        const Scene drawn = scene;
        const int ovals = ovals_;
        const bool loaded = loadedThisPass_;
        const int r = SdlBackend::Present();
        const double cpu = ThreadCpuMs();
        // The timing just taken is that of the pass before this flip.
        if (Pass() >= 2)
            records.push_back(PassRecord{Pass() - 1, drawn, LastPassTiming().workMs, cpu - lastCpu_,
                                         LastPassTiming().periodMs, ovals, loaded});
        lastCpu_ = cpu;
        ovals_ = 0;
        loadedThisPass_ = false;
        return r;
    }

private:
    // The data folder's files by their bytes, read once.
    std::string PathOf(const std::vector<unsigned char>& bytes) {
        if (files_.empty()) {
            namespace fs = std::filesystem;
            std::error_code ec;
            for (const char* dir : {"pic", "sound", "music"})
                for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
                    if (!e.is_regular_file()) continue;
                    std::ifstream in(e.path(), std::ios::binary);
                    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    files_[data] = e.path().generic_string();
                }
        }
        auto it = files_.find(std::string(bytes.begin(), bytes.end()));
        return it == files_.end() ? std::string() : it->second;
    }
    std::map<std::string, std::string> files_;
    void NoteLoad(const std::string& path, double cpu0) { loadMs[path] = ThreadCpuMs() - cpu0; }
    void Enter(Scene s) {
        if (s == scene) return;
        scene = s;
        if (s == kTitle) {
            ++titles;
            rssAtTitle.push_back(RssKiB());
        }
        if (s == kBattle) ++battles;
        if (s == kEnding) ++endings;
    }
    int ovals_ = 0;
    bool loadedThisPass_ = false;
    double lastCpu_ = 0;
};

// Taps Decide every 30 passes: leaves the title, turns the story pages, swings in the battle,
// turns the ending pages.
void TapDecide(BenchBackend& b, int pass) { b.SetKey(KEY_INPUT_Z, pass % 30 == 0); }

BenchBackend* Install() {
    auto owned = std::make_unique<BenchBackend>();
    BenchBackend* b = owned.get();
    platform::SetBackend(std::move(owned));
    return b;
}

int Pacing(int passes) {
    BenchBackend* b = Install();
    // The first passes load the title scene; the count starts after them.
    constexpr int kSettle = 10;
    b->onPass = [passes](platform::SdlBackend& s, int pass) {
        if (pass > passes + kSettle + 1) s.RequestClose();
    };
    WinMain(nullptr, nullptr, nullptr, 1);
    std::vector<double> periods;
    for (const auto& r : b->records) {
        if (r.pass <= kSettle) continue;
        periods.push_back(r.periodMs);
        if (r.periodMs > 20)
            std::printf("  long period at pass %d: %.2f ms (work %.2f ms)\n", r.pass, r.periodMs, r.workMs);
    }
    double total = 0;
    for (double p : periods) total += p;
    const double ideal = 1000.0 / 60.0;
    std::printf("pacing over %zu passes: mean %.4f ms (%+.3f%% of 1/60 s), median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                periods.size(), Mean(periods), (Mean(periods) / ideal - 1) * 100, Percentile(periods, 50),
                Percentile(periods, 99), Percentile(periods, 100));
    std::printf("elapsed %.1f ms for %zu passes (ideal %.1f ms): drift %+.2f ms\n", total, periods.size(),
                ideal * static_cast<double>(periods.size()), total - ideal * static_cast<double>(periods.size()));
    return 0;
}

struct Costs {
    std::vector<double> wall, cpu;
};

// Passes that only clear and present, in the same window.
Costs ClearAndPresent(BenchBackend* b, int passes) {
    const std::size_t from = b->records.size();
    for (int i = 0; i < passes; ++i) {
        ScreenFlip();
        ProcessMessage();
        ClearDrawScreen(nullptr);
    }
    Costs c;
    for (std::size_t i = from + 2; i < b->records.size(); ++i) {
        c.wall.push_back(b->records[i].workMs);
        c.cpu.push_back(b->records[i].cpuMs);
    }
    b->records.resize(from);
    return c;
}

void PrintCosts(const char* what, const Costs& c, double clearWall, double clearCpu, const std::string& extra = "") {
    std::printf(
        "%-24s wall median %6.3f ms (%.2fx clear), p99 %7.3f ms | game-thread CPU median %6.3f ms (%.2fx clear) | %zu "
        "passes%s\n",
        what, Percentile(c.wall, 50), Percentile(c.wall, 50) / clearWall, Percentile(c.wall, 99), Percentile(c.cpu, 50),
        Percentile(c.cpu, 50) / clearCpu, c.wall.size(), extra.c_str());
}

int Scenes() {
    BenchBackend* b = Install();
    // No pacing: a pass's work is the same with or without the wait, and the run is shorter.
    b->SetFramePacing(false);
    DxLib_Init();
    const Costs before = ClearAndPresent(b, 302);
    // One whole game: title, story, battle, ending, and back to the title.
    b->onPass = [b](platform::SdlBackend& s, int pass) {
        TapDecide(*b, pass);
        if (b->titles >= 2) s.RequestClose();
    };
    b->records.clear();
    WinMain(nullptr, nullptr, nullptr, 1);
    const auto records = b->records;
    const auto loads = b->loadMs;
    const double slowestText = b->slowestTextMs;

    // The baseline again after the game, in a fresh window of the same process.
    platform::SetBackend(nullptr);
    b = Install();
    b->SetFramePacing(false);
    DxLib_Init();
    const Costs after = ClearAndPresent(b, 302);
    Costs clear = before;
    clear.wall.insert(clear.wall.end(), after.wall.begin(), after.wall.end());
    clear.cpu.insert(clear.cpu.end(), after.cpu.begin(), after.cpu.end());
    const double cw = Percentile(clear.wall, 50);
    const double cc = Percentile(clear.cpu, 50);
    PrintCosts("clear and present", clear, cw, cc,
               " (before the game: " + std::to_string(Percentile(before.wall, 50)) +
                   " ms, after: " + std::to_string(Percentile(after.wall, 50)) + " ms)");

    std::map<int, Costs> byScene;
    Costs busy;
    int mostMonsters = 0;
    for (const auto& r : records) {
        if (r.scene == kNone || r.loaded) continue;
        byScene[r.scene].wall.push_back(r.workMs);
        byScene[r.scene].cpu.push_back(r.cpuMs);
        // Each figure draws one shadow: the hero and the party four, the monsters the rest.
        if (r.scene == kBattle) mostMonsters = std::max(mostMonsters, r.ovals - 4);
        if (r.scene == kBattle && r.ovals - 4 >= 10) {
            busy.wall.push_back(r.workMs);
            busy.cpu.push_back(r.cpuMs);
        }
    }
    for (auto& [scene, c] : byScene) PrintCosts(kSceneNames[scene], c, cw, cc);
    PrintCosts("busiest battle", busy, cw, cc, ", 10 to " + std::to_string(mostMonsters) + " monsters");
    // Scene changes: the passes that loaded something, by the scene they began.
    for (const auto& r : records)
        if (r.loaded && r.scene != kNone)
            std::printf("scene change into %-18s pass %5d: wall %7.2f ms, game-thread CPU %7.2f ms\n",
                        kSceneNames[r.scene], r.pass, r.workMs, r.cpuMs);
    if (std::getenv("BENCH_LOADS") != nullptr)
        for (const auto& [path, ms] : loads) std::printf("  load %-32s %.2f ms of CPU\n", path.c_str(), ms);
    if (std::getenv("BENCH_LOADS") != nullptr) std::printf("  slowest text line: %.2f ms of CPU\n", slowestText);
    return 0;
}

int Memory(int cycles) {
    BenchBackend* b = Install();
    b->SetFramePacing(false);
    b->onPass = [b, cycles](platform::SdlBackend& s, int pass) {
        TapDecide(*b, pass);
        if (b->titles > cycles) s.RequestClose();
    };
    WinMain(nullptr, nullptr, nullptr, 1);
    // rssAtTitle[k] is the RSS as game k + 1 starts, so after k whole games.
    const auto& rss = b->rssAtTitle;
    for (std::size_t k = 1; k < rss.size(); ++k) std::printf("RSS after %2zu games: %ld KiB\n", k, rss[k]);
    if (rss.size() > 2)
        std::printf("growth from game 1 to game %zu: %+.1f%%\n", rss.size() - 1,
                    (static_cast<double>(rss.back()) / static_cast<double>(rss[1]) - 1) * 100);
    std::printf("%zu passes\n", b->records.size());
    return 0;
}

// One game unpaced, with a screenshot every `every` passes into `dir`.
int Shots(const std::string& dir, int every) {
    BenchBackend* b = Install();
    b->SetFramePacing(false);
    for (int p = every; p < 20000; p += every) b->ScheduleScreenshot(p, dir + "/pass" + std::to_string(p) + ".png");
    b->onPass = [b](platform::SdlBackend& s, int pass) {
        TapDecide(*b, pass);
        if (b->titles >= 2) s.RequestClose();
    };
    WinMain(nullptr, nullptr, nullptr, 1);
    std::printf("%zu passes\n", b->records.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int n = argc > 2 ? std::atoi(argv[2]) : 0;  // NOLINT: a benchmark's own argument
    if (mode == "pacing" && n > 0) return Pacing(n);
    if (mode == "scenes") return Scenes();
    if (mode == "memory" && n > 0) return Memory(n);
    if (mode == "shots" && argc > 3) return Shots(argv[2], std::atoi(argv[3]) > 0 ? std::atoi(argv[3]) : 100);
    std::fprintf(stderr, "usage: laneguard_sdl_bench pacing PASSES | scenes | memory GAMES\n");
    return 2;
}
