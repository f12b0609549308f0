/*
 * Runs the game once under a headless or SDL backend. After checking the data folder and opening
 * the trace, it enters the data folder, resets shared state, sets the edition and random source,
 * installs a recorder and calls WinMain with a per-pass callback that steps the scripted events.
 * Afterwards it undoes those settings, restores the working folder, flushes the trace, fills in
 * duplicate screenshots, checks that each exists and prints statistics. Failures become one line
 * on standard error with kExitBadUsage before the game starts or kExitFailed after.
 */
#include "demo_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/winmain.h"
#include "demo_stats.h"
#include "platform/backend.h"
#include "platform/common/edition.h"
#include "platform/headless/headless_backend.h"
#include "platform/recorder.h"
#if LANEGUARD_HAVE_SDL
#include "platform/sdl/sdl_backend.h"
#endif

#ifndef LANEGUARD_DEMO_DATA_DIR
// Relative to the folder the tool starts in, unless the build gives another.
#define LANEGUARD_DEMO_DATA_DIR "data"
#endif

namespace demo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One line on standard error; control bytes from outside (paths) cannot break it.
int Fail(int status, const std::string& message) {
    // Works on a copy: bytes below 0x20 and DEL become '?', so a newline in a path cannot split
    // the message.
    std::string line = message;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    std::fprintf(stderr, "laneguard-demo: %s\n", line.c_str());
    return status;
}

// Must run right after the failing call, before anything else can change errno.
std::string Reason() { return std::strerror(errno); }

// The time between the starts of consecutive passes, in fixed memory.
struct PassTimer {
    PassHistogram times;
    std::optional<Clock::time_point> last;
    // The first mark only records its time, so N passes give N - 1 intervals.
    void Mark() {
        const auto now = Clock::now();
        if (last) times.Add(std::chrono::duration<double, std::milli>(now - *last).count());
        last = now;
    }
};

// Installs the backend, plays the script through WinMain and takes the backend down again.
template <typename B>
int PlayThrough(std::unique_ptr<B> owned, ScriptPlayer& player, PassTimer& passTimes,
                const std::function<void(B&, int)>& extra, const std::function<void()>& atEnd = {}) {
    // Holds player and passTimes by reference; both outlive the WinMain call below. Each pass is
    // timed, then the script steps, then the optional extra hook runs.
    owned->onPass = [&](B& backend, int pass) {
        passTimes.Mark();
        player.Step(backend, pass);
        if (extra) extra(backend, pass);
    };
    platform::SetBackend(std::move(owned));
    char noCommandLine[] = "";
    int status = WinMain(nullptr, nullptr, noCommandLine, 1);
    // A window that could not open has been reported by the backend; say so in the status too.
    if (platform::ActiveBackend().InitFailed()) status = kExitFailed;
    // Runs while the backend is still installed, so pointers into it are still valid.
    if (atEnd) atEnd();
    platform::SetBackend(nullptr);
    return status;
}

#if LANEGUARD_HAVE_SDL
int PlaySdl(const Options& options, const std::vector<Shot>& shots, ScriptPlayer& player, PassTimer& passTimes,
            std::string* pacing) {
    auto backend = std::make_unique<platform::SdlBackend>();
    backend->SetFramePacing(!options.fast);
    // One file per pass is taken; further files of the same pass are copies (see Run).
    for (auto it = shots.rbegin(); it != shots.rend(); ++it) backend->ScheduleScreenshot(it->pass, it->path);
    // Stays valid inside atEnd because PlayThrough calls it before removing the backend.
    platform::SdlBackend* watched = backend.get();
    return PlayThrough<platform::SdlBackend>(std::move(backend), player, passTimes, {}, [&] {
        *pacing = options.fast ? std::string("pacing: none (--fast)") : watched->PacingDescription();
    });
}
#endif

bool ReadFile(const std::string& path, std::string* text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    // Gives Reason a message for a read error.
    if (!ok) errno = EIO;
    return ok;
}

}  // namespace

bool HaveSdl() { return LANEGUARD_HAVE_SDL != 0; }

int Run(const Options& options, std::vector<Event> events, const Hooks& hooks) {
    if (options.video == Video::Sdl && !HaveSdl())
        return Fail(kExitBadUsage, "'--video sdl' is not available: this build has no SDL backend");

    const std::string dataDir = options.dataDir.value_or(LANEGUARD_DEMO_DATA_DIR);
    std::error_code ec;
    if (!fs::is_directory(dataDir, ec))
        return Fail(kExitBadUsage, "data folder '" + dataDir + "' not found" +
                                       (options.dataDir ? "" : " (build the asset pack, or give --data DIR)"));

    // Everything named on the command line is relative to where the tool was started.
    std::vector<Shot> shots = options.shots;
    // Must happen before the working folder moves into the data folder below.
    for (Shot& shot : shots) shot.path = fs::absolute(shot.path, ec).string();

    std::FILE* trace = nullptr;
    bool ownTrace = false;
    if (options.tracePath) {
        if (*options.tracePath == "-") {
            trace = stdout;
        } else {
            // Opened before entering the data folder, so a relative trace path is resolved from
            // the starting folder.
            trace = std::fopen(options.tracePath->c_str(), "wb");
            if (trace == nullptr)
                return Fail(kExitBadUsage, "cannot write trace '" + *options.tracePath + "': " + Reason());
            ownTrace = true;
            // Fully buffered with 1 MiB; write errors surface at the flush after the run.
            std::setvbuf(trace, nullptr, _IOFBF, 1 << 20);
        }
    }

    // A screenshot left from an earlier run must not pass for this run's.
    for (const Shot& shot : shots) fs::remove(shot.path, ec);

    const fs::path startDir = fs::current_path(ec);
    // The game loads its assets through paths relative to this folder.
    fs::current_path(dataDir, ec);
    if (ec) {
        // The working folder has not changed here, so only the trace needs closing.
        if (ownTrace) std::fclose(trace);
        return Fail(kExitBadUsage, "cannot enter data folder '" + dataDir + "': " + ec.message());
    }

    platform::ResetSharedState();
    ResetGameState();
    const std::vector<std::string> editions = platform::AvailableEditions();
    // Looked up in the folder just entered; on failure the starting folder is restored first.
    if (std::find(editions.begin(), editions.end(), options.lang) == editions.end()) {
        if (ownTrace) std::fclose(trace);
        fs::current_path(startDir, ec);
        return Fail(kExitBadUsage, "no '" + options.lang + "' edition in data folder '" + dataDir + "'");
    }
    platform::SetEdition(options.lang);
    platform::SeedRandom(options.seed);
    if (options.randConst) platform::SetRandomConstant(*options.randConst);

    platform::Recorder recorder;
    // Lines are not kept in memory; they go only to the sink and listener.
    recorder.KeepLines(false);
    recorder.SetSink(trace);
    if (hooks.onTraceLine) recorder.SetListener(hooks.onTraceLine);
    // The recorder is installed only when something takes its lines.
    const bool recording = trace != nullptr || hooks.onTraceLine;
    if (recording) platform::SetRecorder(&recorder);

    const int closePass = ClosePass(events, options.frames);
    ScriptPlayer player(std::move(events), closePass);
    PassTimer passTimes;

    const auto begin = Clock::now();
    int status = 0;
    std::string pacing;
    // The SDL branch is reached only in a build with SDL, since Run returned at its start
    // otherwise.
    if (options.video == Video::None) {
        status = PlayThrough<platform::HeadlessBackend>(std::make_unique<platform::HeadlessBackend>(), player,
                                                        passTimes, hooks.onPass);
    } else {
#if LANEGUARD_HAVE_SDL
        status = PlaySdl(options, shots, player, passTimes, &pacing);
#endif
    }
    const auto end = Clock::now();

    // Undoes the settings made above: no recorder, reset state, the base edition and the starting
    // folder.
    if (recording) platform::SetRecorder(nullptr);
    platform::ResetSharedState();
    platform::SetEdition(platform::kBaseEdition);
    fs::current_path(startDir, ec);

    if (trace != nullptr) {
        // Standard output is flushed but never closed; a file is closed even when the flush
        // failed.
        bool ok = std::fflush(trace) == 0 && std::ferror(trace) == 0;
        if (ownTrace) ok = std::fclose(trace) == 0 && ok;
        if (!ok) status = Fail(kExitFailed, "writing the trace failed: " + Reason());
    }
    // A later shot of the same pass is copied from an earlier one that was saved. Example: "--shot
    // 5:a.png --shot 5:b.png" copies a.png to b.png.
    for (std::size_t i = 0; i < shots.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (shots[j].pass == shots[i].pass && shots[j].path != shots[i].path && fs::exists(shots[j].path, ec)) {
                fs::copy_file(shots[j].path, shots[i].path, fs::copy_options::overwrite_existing, ec);
                break;
            }
    // Each missing file is reported and leaves the status kExitFailed.
    for (const Shot& shot : shots)
        if (!fs::exists(shot.path, ec))
            status = Fail(kExitFailed,
                          "no screenshot of pass " + std::to_string(shot.pass) + " was saved to '" + shot.path + "'");

    if (options.stats) {
        // Wall time covers only the play, not the setup or teardown.
        const double wall = std::chrono::duration<double>(end - begin).count();
        std::string text = FormatStats(passTimes.times.Summary(), wall);
        if (!pacing.empty()) text += pacing + "\n";
        // With the trace on standard output the statistics go to standard error, so they do not
        // mix into the trace.
        std::FILE* to = trace == stdout ? stderr : stdout;
        std::fputs(text.c_str(), to);
        std::fflush(to);
    }
    return status;
}

int Main(const std::vector<std::string>& args) {
    Options options;
    std::string error;
    if (!ParseOptions(args, &options, &error)) return Fail(kExitBadUsage, error);
    // Usage is printed before any script is read.
    if (options.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    std::vector<Event> events;
    if (options.inputPath) {
        std::string text;
        if (!ReadFile(*options.inputPath, &text))
            return Fail(kExitBadUsage, "cannot read input script '" + *options.inputPath + "': " + Reason());
        std::optional<unsigned long long> seed;
        if (!ParseScript(text, *options.inputPath, &events, &error, &seed)) return Fail(kExitBadUsage, error);
        // A script's seed line applies only when --seed was not given.
        if (seed && !options.seedGiven) options.seed = *seed;
    }
    return Run(options, std::move(events), {});
}

}  // namespace demo
