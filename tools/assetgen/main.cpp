// laneguard-assetgen: turns the sources under assets/ into the game's data files.
//
//   laneguard-assetgen sprite SOURCE OUTDIR       every frame as OUTDIR/FRAME.png ('_' frames are
//                                                 building blocks and are not written)
//   laneguard-assetgen scene SCRIPT OUT.png
//   laneguard-assetgen balloons SOURCE OUT.png [--font FAMILY] [--size PIXELS]
//   laneguard-assetgen story OUT.csv --rows R --cells C --width PIXELS [--font FAMILY]... SOURCE...
//                                                 (each --font is a face to measure the lines
//                                                 in; without one, the game's story faces)
//   laneguard-assetgen music SCORE OUT.ogg
//   laneguard-assetgen loudness FILE.ogg...       EBU R128 figures of each file, one line each
//   laneguard-assetgen sheet OUT.png --columns N --shrink F IN.png...
//                                                 a contact sheet: the pictures shrunk F times
//                                                 (box filter), N to a row, in the given order
//   laneguard-assetgen faces OUT.png --size PIXELS --lines SOURCE FAMILY...
//                                                 the lines of SOURCE (a story source) in each
//                                                 family, to compare faces side by side
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "image.h"
#include "loudness.h"
#include "scene.h"
#include "script.h"
#include "sprite.h"
#include "synth.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;

// Thrown for a malformed command line; main reports it with exit status 2, apart from the status 1
// of other failures.
struct UsageError {
    std::string message;
};

// Writes through a temporary file, so an interrupted run never leaves a half file that looks new.
template <typename Write>
void WriteAtomically(const std::string& path, Write write) {
    // The temporary sits beside the target, e.g. OUT.png.part, so the rename stays within one
    // directory and replaces any old file in one step.
    const std::string temp = path + ".part";
    try {
        write(temp);
        fs::rename(temp, path);
    } catch (...) {
        // Removal errors are ignored so the original exception, not a cleanup failure, is the one
        // rethrown.
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
}

// Accepts only text that std::stoi consumes entirely and that is above zero: "12" gives 12, while
// "12px", "0", "-3" and out-of-range values all end in a UsageError naming the option.
int ParsePositive(const std::string& option, const std::string& value) {
    std::size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(value, &used);
    } catch (const std::exception&) {
        // A parse failure forces the size check below to fail, so one message covers every bad
        // value.
        used = 0;
    }
    if (used != value.size() || v <= 0)
        throw UsageError{option + " needs a positive whole number, not '" + value + "'"};
    return v;
}

// Dispatches on the first word; each command parses its own words and builds its whole result in
// memory before writing it through WriteAtomically, so an argument or render error leaves no
// output behind. Failures leave as exceptions for main to report.
int Run(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError{"no command (sprite, scene, balloons, story, music, loudness, sheet or faces)"};
    const std::string& cmd = args[0];
    if (cmd == "sprite") {
        if (args.size() != 3) throw UsageError{"usage: sprite SOURCE OUTDIR"};
        fs::create_directories(args[2]);
        for (const auto& frame : assetgen::RenderSprites(args[1])) {
            const std::string& name = frame.first;
            // Frames named with a leading '_', and any nameless one, are skipped, as the usage
            // says.
            if (name.empty() || name[0] == '_') continue;
            const assetgen::Image& image = frame.second;
            const std::string out = args[2] + "/" + name + ".png";
            WriteAtomically(out, [&](const std::string& p) { assetgen::WritePng(image, p); });
        }
    } else if (cmd == "scene") {
        if (args.size() != 3) throw UsageError{"usage: scene SCRIPT OUT.png"};
        const assetgen::Image image = assetgen::PaintScene(args[1]);
        WriteAtomically(args[2], [&](const std::string& p) { assetgen::WritePng(image, p); });
    } else if (cmd == "balloons") {
        if (args.size() < 3) throw UsageError{"usage: balloons SOURCE OUT.png [--font FAMILY] [--size PIXELS]"};
        assetgen::Lettering lettering;
        // Options come in pairs after SOURCE and OUT.png; a repeated option overrides the earlier
        // one.
        for (std::size_t i = 3; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a != "--font" && a != "--size") throw UsageError{"unknown option " + a};
            if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
            if (a == "--font") lettering.family = args[++i];
            else lettering.size = ParsePositive(a, args[++i]);
        }
        const assetgen::Image image = assetgen::PaintBalloons(args[1], lettering);
        WriteAtomically(args[2], [&](const std::string& p) { assetgen::WritePng(image, p); });
    } else if (cmd == "story") {
        if (args.size() < 2)
            throw UsageError{"usage: story OUT.csv --rows R --cells C --width PIXELS [--font FAMILY]... SOURCE..."};
        assetgen::StoryOptions options;
        std::vector<std::string> families;
        std::vector<std::string> sources;
        // Options and sources may come in any order after OUT.csv; any word not starting with "--"
        // is a source.
        for (std::size_t i = 2; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--rows" || a == "--cells" || a == "--width") {
                if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
                // The conditional expression below chooses which field receives v, e.g. "--cells
                // 4" sets options.cells to 4.
                const int v = ParsePositive(a, args[++i]);
                (a == "--rows" ? options.rows : a == "--cells" ? options.cells : options.maxWidth) = v;
            } else if (a == "--font") {
                if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
                families.push_back(args[++i]);
            } else if (a.rfind("--", 0) == 0) {
                throw UsageError{"unknown option " + a};
            } else {
                sources.push_back(a);
            }
        }
        // Without --font the options keep their own families; any --font replaces that list
        // entirely rather than adding to it.
        if (!families.empty()) options.families = families;
        // ParsePositive never yields zero, so a zero here means that option was never given.
        if (options.rows == 0 || options.cells == 0 || options.maxWidth == 0 || sources.empty())
            throw UsageError{"story needs --rows, --cells, --width and at least one source"};
        const std::string csv = assetgen::BuildStoryTable(sources, options);
        WriteAtomically(args[1], [&](const std::string& p) { assetgen::WriteFileBytes(p, csv); });
    } else if (cmd == "music") {
        if (args.size() != 3) throw UsageError{"usage: music SCORE OUT.ogg"};
        const assetgen::Audio audio = assetgen::RenderScore(args[1]);
        WriteAtomically(args[2], [&](const std::string& p) { assetgen::WriteOggVorbis(audio, p); });
    } else if (cmd == "loudness") {
        if (args.size() < 2) throw UsageError{"usage: loudness FILE.ogg..."};
        for (std::size_t i = 1; i < args.size(); ++i) {
            // Each file is read, measured and printed on its own line, with the file name last.
            const assetgen::LoudnessReport r = assetgen::MeasureLoudness(assetgen::ReadOggVorbis(args[i]));
            std::printf(
                "%7.2f LUFS integrated %7.2f momentary max %7.2f short-term max %6.2f dBTP %5.1f %% below 200 Hz  %s\n",
                r.integrated, r.momentaryMax, r.shortTermMax, r.truePeak, 100.0 * r.lowShare, args[i].c_str());
        }
    } else if (cmd == "sheet") {
        // Zero stands for "not given", since ParsePositive only returns positive values.
        int columns = 0, shrink = 0;
        std::vector<std::string> inputs;
        for (std::size_t i = 2; i < args.size(); ++i) {
            if (args[i] == "--columns" || args[i] == "--shrink") {
                if (i + 1 >= args.size()) throw UsageError{args[i] + " needs a value"};
                (args[i] == "--columns" ? columns : shrink) = ParsePositive(args[i], args[i + 1]);
                ++i;
            } else if (args[i].rfind("--", 0) == 0) {
                throw UsageError{"unknown option " + args[i]};
            } else {
                inputs.push_back(args[i]);
            }
        }
        // args.size() < 2 means OUT.png itself is missing; the loop then saw no words at all.
        if (args.size() < 2 || columns == 0 || shrink == 0 || inputs.empty())
            throw UsageError{"usage: sheet OUT.png --columns N --shrink F IN.png..."};
        std::vector<assetgen::Image> pictures;
        // Each picture is shrunk before the sheet is laid out, in command-line order.
        for (const std::string& in : inputs) pictures.push_back(assetgen::ReadPng(in).ShrunkBy(shrink));
        const assetgen::Image image = assetgen::ContactSheet(pictures, columns);
        WriteAtomically(args[1], [&](const std::string& p) { assetgen::WritePng(image, p); });
    } else if (cmd == "faces") {
        // Face size used when --size is absent.
        int size = 20;
        std::string linesPath;
        std::vector<std::string> families;
        for (std::size_t i = 2; i < args.size(); ++i) {
            if (args[i] == "--size" || args[i] == "--lines") {
                if (i + 1 >= args.size()) throw UsageError{args[i] + " needs a value"};
                if (args[i] == "--size") size = ParsePositive("--size", args[++i]);
                else linesPath = args[++i];
            } else {
                // Every other word, including an unrecognised "--" word, is taken as a family
                // name.
                families.push_back(args[i]);
            }
        }
        if (args.size() < 2 || linesPath.empty() || families.empty())
            throw UsageError{"usage: faces OUT.png --size PIXELS --lines SOURCE FAMILY..."};
        const assetgen::Image image = assetgen::PaintFaceSheet(families, assetgen::ReadStoryLines(linesPath), size);
        WriteAtomically(args[1], [&](const std::string& p) { assetgen::WritePng(image, p); });
    } else {
        throw UsageError{"unknown command '" + cmd + "'"};
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // The program name is dropped, so args[0] is the command.
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "laneguard-assetgen: %s\n", e.message.c_str());
        // Status 2 marks misuse of the command line; status 1 covers any other std::exception,
        // such as an unreadable input or a render error.
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "laneguard-assetgen: %s\n", e.what());
        return 1;
    }
}
