/*
 * Turns a text score into stereo audio, and moves audio to and from Ogg Vorbis files. RenderScore
 * reads tempo, flags, instrument lines and per-instrument track lines, then hands each track's MML
 * text to ParseMml, which returns notes timed in beats and ending with a marker that holds the
 * track's length. Each note is synthesised by the renderer that its instrument's wave picks and is
 * summed into a shared Mixer with constant-power panning. Every note gets its own seed, so noise
 * repeats exactly from run to run. Echo, loop folding or fades, and level balancing follow before
 * the result is narrowed to float. WriteOggVorbis and ReadOggVorbis encode and decode that Audio,
 * treating an empty right channel as mono.
 */
#include "synth.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "loudness.h"
#include "script.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Sound settings for one named instrument; any key left out of its line keeps these defaults.
// Attack, decay and release are seconds, cutoff is in Hz, detune is in cents, and glide and
// vibrato are in semitones, as RenderTone uses them.
struct Instrument {
    std::string wave = "square";
    double duty = 0.5, attack = 0.01, decay = 0.15, sustain = 0.7, release = 0.12, volume = 0.3, pan = 0.0;
    double vibrato = 0.0, cutoff = 0.0, detune = 0.0, glide = 0.0;
};

// One sounding event, where a quarter note is one beat. gate is the share of the last piece that
// sounds, so 7/8 leaves a short gap before the next note.
struct Note {
    double startBeat = 0;
    double beats = 0;      // held length, ties included
    double lastPiece = 0;  // length of the last tied piece (the gate shortens only that one)
    double gate = 7.0 / 8.0;
    int pitch = 0;  // MIDI note number; for drums the letter's index
    double velocity = 1.0;
};

// A fixed pseudo-random series, so that noise is the same on every run.
struct Noise {
    std::uint32_t state;
    // Spreads neighbouring seeds, which RenderScore hands out one per note, into different
    // starting states.
    explicit Noise(std::uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    // Three xorshift steps, then the 32-bit state is scaled to [-1, 1): 0 gives -1 and 2^31 gives
    // 0.
    double operator()() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// Polynomial correction for a waveform jump at phase 0, where t is the phase in [0, 1) and dt is
// the phase step per sample. It is nonzero only within one step of the jump, which rounds off the
// hard edge. At t = 0 it returns -1, so a saw jumping from +1 to -1 lands on 0.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    // Just before the wrap, t becomes a value in (-1, 0], so the correction rises from 0 to 1 as
    // the phase nears 1.
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Expands [ ... ]N repeats (nested allowed).
std::string ExpandRepeats(const std::string& s, std::size_t& i, bool inner, const std::string& where) {
    // Reads from i and leaves i just past the text it consumed; an inner call stops after the
    // matching ']' so the caller can read the count. Example: '[c d]3 e' gives 'c d c d c d  e'.
    std::string out;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '[') {
            ++i;
            const std::string body = ExpandRepeats(s, i, true, where);
            std::size_t n = 0;
            int count = 0;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
                count = count * 10 + (s[i] - '0');
                ++i;
                ++n;
            }
            // A bracket with no count plays twice; an explicit count of 0 drops the body.
            if (n == 0) count = 2;
            for (int k = 0; k < count; ++k) out += body + " ";
        } else if (c == ']') {
            if (!inner) throw std::runtime_error(where + ": ']' without '['");
            ++i;
            return out;
        } else {
            out += c;
            ++i;
        }
    }
    if (inner) throw std::runtime_error(where + ": '[' without ']'");
    return out;
}

// Semitones above C for the seven note letters; -1 marks anything that is not a note letter.
int NoteIndex(char c) {
    switch (c) {
        case 'c': return 0;
        case 'd': return 2;
        case 'e': return 4;
        case 'f': return 5;
        case 'g': return 7;
        case 'a': return 9;
        case 'b': return 11;
        default: return -1;
    }
}

// A drum kind is the letter's position in 'cdefgab', so c is 0 and b is 6, matching the order of
// RenderDrum's tables.
int DrumIndex(char c) {
    return std::string("cdefgab").find(c) == std::string::npos ? -1 : static_cast<int>(std::string("cdefgab").find(c));
}

// Turns one track's MML into notes at absolute beat positions. Octave, default length, velocity
// and gate carry on from one note to the next. The end marker's startBeat is the track's total
// length. Drum tracks store the letter's kind as the pitch and apply no octave.
std::vector<Note> ParseMml(const std::string& text, bool drum, const std::string& where) {
    std::size_t pos = 0;
    // Repeats are expanded first, so the loop below never sees brackets.
    const std::string s = ExpandRepeats(text, pos, false, where);
    std::vector<Note> notes;
    int octave = 4, defaultLength = 4;
    double velocity = 12.0 / 15.0, gate = 7.0 / 8.0, beat = 0.0;
    bool tie = false;
    std::size_t i = 0;
    // Reads an unsigned decimal at i, or returns fallback without moving if no digit is there.
    auto readInt = [&](int fallback) {
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return fallback;
        int v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
        return v;
    };
    // Length n means a 1/n note, which is 4/n beats, and each dot adds half of the previous
    // addition. '4' is 1 beat, '4.' is 1.5 and '8..' is 0.875.
    auto readLength = [&]() {
        const int n = readInt(defaultLength);
        if (n <= 0) throw std::runtime_error(where + ": note length 0");
        double beats = 4.0 / n, add = beats / 2;
        while (i < s.size() && s[i] == '.') {
            beats += add;
            add /= 2;
            ++i;
        }
        return beats;
    };
    // Each '+' or '#' raises the pitch by one semitone and each '-' lowers it by one, so 'c+' in
    // octave 4 gives 61.
    auto readAccidental = [&](int p) {
        while (i < s.size() && (s[i] == '+' || s[i] == '#' || s[i] == '-')) p += s[i++] == '-' ? -1 : 1;
        return p;
    };
    // A tied note merges into the previous one only if the pitch matches and it starts exactly
    // where the held note ends; otherwise it starts a new note. Example: 'c4&c4' gives one note of
    // 2 beats whose lastPiece is 1, so the gate shortens only the final beat.
    auto addNote = [&](int pitch, double beats) {
        if (tie && !notes.empty() && notes.back().pitch == pitch &&
            std::abs(notes.back().startBeat + notes.back().beats - beat) < 1e-9) {
            notes.back().beats += beats;
            notes.back().lastPiece = beats;
        } else {
            notes.push_back(Note{beat, beats, beats, gate, pitch, velocity});
        }
    };
    while (i < s.size()) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        if (std::isspace(static_cast<unsigned char>(c)) || c == '|') {
            ++i;
            continue;
        }
        ++i;
        if (NoteIndex(c) >= 0) {
            // In octave 4, 'a' is 12*5+9 = 69, the number RenderTone maps to 440 Hz.
            const int pitch = drum ? DrumIndex(c) : readAccidental(12 * (octave + 1) + NoteIndex(c));
            const double beats = readLength();
            addNote(pitch, beats);
            tie = false;
            // '&' only marks the next note as a tie candidate; tie is cleared after every note,
            // chord and rest.
            if (i < s.size() && s[i] == '&') {
                tie = true;
                ++i;
            }
            beat += beats;
        } else if (c == '(') {
            std::vector<int> chord;
            // Octave marks inside the parentheses change only this chord's octave, not the
            // track's.
            int chordOctave = octave;
            while (i < s.size() && s[i] != ')') {
                const char n = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i++])));
                if (std::isspace(static_cast<unsigned char>(n))) continue;
                if (n == '>') ++chordOctave;
                else if (n == '<') --chordOctave;
                else if (NoteIndex(n) >= 0)
                    chord.push_back(drum ? DrumIndex(n) : readAccidental(12 * (chordOctave + 1) + NoteIndex(n)));
                else throw std::runtime_error(where + ": '" + std::string(1, n) + "' inside a chord");
            }
            if (i >= s.size()) throw std::runtime_error(where + ": '(' without ')'");
            ++i;
            const double beats = readLength();
            // Chord notes share one start and one length, and are never merged by a tie.
            for (int p : chord) notes.push_back(Note{beat, beats, beats, gate, p, velocity});
            beat += beats;
            tie = false;
        } else if (c == 'r') {
            beat += readLength();
            tie = false;
        } else if (c == 'o') {
            octave = readInt(octave);
        } else if (c == '>') {
            ++octave;
        } else if (c == '<') {
            --octave;
        } else if (c == 'l') {
            defaultLength = readInt(defaultLength);
            if (defaultLength <= 0) throw std::runtime_error(where + ": l0");
        } else if (c == 'v') {
            // 'v' takes 0 to 15, with a default of 12. 'v15' is full velocity and a bare 'v' gives
            // 0.8.
            velocity = std::clamp(readInt(12), 0, 15) / 15.0;
        } else if (c == 'q') {
            // 'q' takes eighths, from 1 to 8, of the last piece that sounds; 'q8' plays it for its
            // whole length.
            gate = std::clamp(readInt(7), 1, 8) / 8.0;
        } else {
            throw std::runtime_error(where + ": unknown MML sign '" + std::string(1, c) + "'");
        }
    }
    notes.push_back(Note{beat, 0, 0, 0, -1, 0});  // end marker: the track's length
    return notes;
}

double ParseValue(const std::string& word, const std::string& where) { return ToNumber(word, where); }

// Reads the key=value words after 'instrument NAME'. Keys apply left to right, so 'wave=drum'
// resets volume to 0.5: a volume given before it is lost, and one given after it stands.
Instrument ParseInstrument(const std::vector<std::string>& w, const std::string& where) {
    Instrument ins;
    for (std::size_t k = 2; k < w.size(); ++k) {
        const std::size_t eq = w[k].find('=');
        if (eq == std::string::npos) throw std::runtime_error(where + ": '" + w[k] + "' is not key=value");
        const std::string key = w[k].substr(0, eq), value = w[k].substr(eq + 1);
        if (key == "wave") {
            static const char* waves[] = {"sine",  "triangle", "square", "saw",    "organ", "bell",
                                          "pluck", "pad",      "drum",   "whoosh", "clang"};
            if (std::find(std::begin(waves), std::end(waves), value) == std::end(waves))
                throw std::runtime_error(where + ": unknown wave " + value);
            ins.wave = value;
            if (value == "drum") ins.volume = 0.5;
            continue;
        }
        const double v = ParseValue(value, where);
        if (key == "duty") ins.duty = v;
        else if (key == "attack") ins.attack = v;
        else if (key == "decay") ins.decay = v;
        else if (key == "sustain") ins.sustain = v;
        else if (key == "release") ins.release = v;
        else if (key == "volume") ins.volume = v;
        else if (key == "pan") ins.pan = v;
        else if (key == "vibrato") ins.vibrato = v;
        else if (key == "cutoff") ins.cutoff = v;
        else if (key == "detune") ins.detune = v;
        else if (key == "glide") ins.glide = v;
        else throw std::runtime_error(where + ": unknown key " + key);
    }
    return ins;
}

// Stereo sum of every note at one sample rate; RenderScore sizes both channels before any note is
// added.
struct Mixer {
    int rate;
    std::vector<double> left, right;
    // Samples past the buffer are dropped. Panning is constant-power: -1 puts everything in left,
    // 0 gives each side cos(pi/4), about 0.707, and +1 puts everything in right. Values outside
    // [-1, 1] are clamped.
    void Add(std::size_t i, double v, double pan) {
        if (i >= left.size()) return;
        const double a = (std::clamp(pan, -1.0, 1.0) + 1.0) * kPi / 4.0;
        left[i] += v * std::cos(a);
        right[i] += v * std::sin(a);
    }
};

// Gain of a note t seconds after its start, for a key held for held seconds. The level rises
// linearly over attack, then falls exponentially toward sustain at three time constants per decay:
// with sustain 0.7 it is about 0.715 once decay has passed. After the key is released, it falls in
// a straight line from the level reached to zero.
double Envelope(const Instrument& ins, double t, double held) {
    auto level = [&](double u) {
        if (u < ins.attack) return u / std::max(ins.attack, 1e-6);
        const double d = u - ins.attack;
        return ins.sustain + (1.0 - ins.sustain) * std::exp(-d / std::max(ins.decay, 1e-6) * 3.0);
    };
    if (t < held) return level(t);
    // The 2 ms floor avoids dividing by zero and matches the 2 ms that RenderTone renders after
    // held.
    const double r = std::max(ins.release, 0.002);
    const double after = t - held;
    if (after >= r) return 0.0;
    return level(held) * (1.0 - after / r);
}

// Renders one pitched note sample by sample: oscillator, an optional two-pole low-pass, then
// envelope, gain and pan into the mixer.
void RenderTone(Mixer& m, const Instrument& ins, const Note& n, double secondsPerBeat, std::uint32_t seed) {
    const int rate = m.rate;
    const double start = n.startBeat * secondsPerBeat;
    // The gate shortens only the last tied piece. At 0.5 s per beat, 'c4&c4' with gate 7/8 holds
    // (2 - 1/8)*0.5 = 0.9375 s. The 10 ms floor also keeps the t/held glide ratio finite.
    const double held = std::max(0.01, (n.beats - n.lastPiece * (1.0 - n.gate)) * secondsPerBeat);
    const double total = held + std::max(ins.release, 0.002);
    const std::size_t first = static_cast<std::size_t>(std::llround(start * rate));
    // Covers the whole release plus one sample.
    const std::size_t count = static_cast<std::size_t>(total * rate) + 1;
    // Equal temperament from 69 = 440 Hz, shifted by detune cents: pitch 81 gives 880 Hz, and
    // detune 1200 doubles that again.
    const double baseFreq = 440.0 * std::pow(2.0, (n.pitch - 69) / 12.0) * std::pow(2.0, ins.detune / 1200.0);
    const double amp = ins.volume * n.velocity;
    enum class Wave { Sine, Triangle, Square, Saw, Organ, Bell, Pluck, Pad };
    // Any name not matched here becomes Pad; RenderScore never sends drum, whoosh or clang here.
    const Wave wave = ins.wave == "sine"       ? Wave::Sine
                      : ins.wave == "triangle" ? Wave::Triangle
                      : ins.wave == "square"   ? Wave::Square
                      : ins.wave == "saw"      ? Wave::Saw
                      : ins.wave == "organ"    ? Wave::Organ
                      : ins.wave == "bell"     ? Wave::Bell
                      : ins.wave == "pluck"    ? Wave::Pluck
                                               : Wave::Pad;
    Noise noise(seed);
    double phase = 0, phase2 = 0, phase3 = 0, lp = 0, lp2 = 0;
    // One-pole coefficient for a cutoff in Hz; two such poles are chained below. With no cutoff
    // the coefficient is 1 and the dry signal is used.
    const double lpA = ins.cutoff > 0 ? 1.0 - std::exp(-2.0 * kPi * ins.cutoff / rate) : 1.0;
    // Karplus-Strong string for the plucked wave.
    std::vector<double> string;
    std::size_t sp = 0;
    if (wave == Wave::Pluck) {
        // The delay line is one period long, rate/baseFreq samples (100 at 440 Hz), and is filled
        // with noise for the initial burst.
        string.resize(std::max<std::size_t>(2, static_cast<std::size_t>(rate / baseFreq)));
        for (double& v : string) v = noise();
    }
    for (std::size_t k = 0; k < count; ++k) {
        const double t = static_cast<double>(k) / rate;
        double f = baseFreq;
        // Vibrato waits 0.15 s, reaches full depth 0.25 s later, and swings by vibrato semitones
        // at 5.5 Hz.
        if (ins.vibrato > 0 && t > 0.15)
            f *= std::pow(2.0, ins.vibrato * std::min(1.0, (t - 0.15) * 4) * std::sin(2 * kPi * 5.5 * t) / 12.0);
        // Glide bends the pitch steadily by glide semitones across the held time and keeps it
        // there through the release.
        if (ins.glide != 0) f *= std::pow(2.0, ins.glide * std::min(1.0, t / held) / 12.0);
        const double dt = f / rate;
        double v = 0;
        if (wave == Wave::Sine) {
            v = std::sin(2 * kPi * phase);
        } else if (wave == Wave::Triangle) {
            v = 1.0 - 4.0 * std::abs(phase - 0.5);
        } else if (wave == Wave::Square) {
            // Pulse of width duty, with a rising edge at phase 0 and a falling edge at duty, each
            // smoothed by PolyBlep.
            v = (phase < ins.duty ? 1.0 : -1.0) + PolyBlep(phase, dt) -
                PolyBlep(std::fmod(phase + 1.0 - ins.duty, 1.0), dt);
        } else if (wave == Wave::Saw) {
            v = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        } else if (wave == Wave::Organ) {
            v = std::sin(2 * kPi * phase) + 0.5 * std::sin(4 * kPi * phase) + 0.25 * std::sin(6 * kPi * phase) +
                0.12 * std::sin(8 * kPi * phase);
            v *= 0.6;
        } else if (wave == Wave::Bell) {
            const double index = 2.2 * std::exp(-t * 4.0);
            v = std::sin(2 * kPi * phase + index * std::sin(2 * kPi * phase2));
        } else if (wave == Wave::Pluck) {
            const std::size_t next = (sp + 1) % string.size();
            v = string[sp];
            // Averaging neighbouring samples damps the high partials first, and the 0.997 factor
            // makes the whole string die away.
            string[sp] = 0.5 * (string[sp] + string[next]) * 0.997;
            sp = next;
        } else if (wave == Wave::Pad) {
            auto saw = [&](double ph, double d) { return 2.0 * ph - 1.0 - PolyBlep(ph, d); };
            v = (saw(phase, dt) + saw(phase2, dt * 1.004) + saw(phase3, dt * 0.996)) / 3.0;
        }
        phase += dt;
        phase -= std::floor(phase);
        // For Bell, phase2 is the modulator at 3.5 times the carrier, and its index falls from 2.2
        // over time. Otherwise phase2 and phase3 are the Pad's extra voices, detuned by plus and
        // minus 0.4 percent.
        phase2 += wave == Wave::Bell ? dt * 3.5 : dt * 1.004;
        phase2 -= std::floor(phase2);
        phase3 += dt * 0.996;
        phase3 -= std::floor(phase3);
        lp += lpA * (v - lp);
        lp2 += lpA * (lp - lp2);
        // lp2 is the two-pole output, used only when a cutoff is set.
        const double out = ins.cutoff > 0 ? lp2 : v;
        m.Add(first + k, out * amp * Envelope(ins, t, held), ins.pan);
    }
}

// Renders one drum hit whose kind is the note's pitch, from 0 to 6. The hit's length comes from
// the kind rather than the note, and a linear fade to zero ends it.
void RenderDrum(Mixer& m, const Instrument& ins, const Note& n, double secondsPerBeat, std::uint32_t seed) {
    const int rate = m.rate;
    const std::size_t first = static_cast<std::size_t>(std::llround(n.startBeat * secondsPerBeat * rate));
    Noise noise(seed);
    const double amp = ins.volume * n.velocity;
    double lp = 0, phase = 0;
    const int kind = n.pitch;
    // Length in seconds and a pan offset, added to the instrument's pan, for each kind in the
    // order of the cases below.
    const double lengths[] = {0.4, 0.25, 0.07, 0.35, 1.6, 0.45, 0.35};
    const double pans[] = {0.0, -0.05, 0.3, 0.3, -0.25, -0.2, 0.2};
    const std::size_t count = static_cast<std::size_t>(lengths[kind] * rate);
    for (std::size_t k = 0; k < count; ++k) {
        const double t = static_cast<double>(k) / rate;
        const double fade = 1.0 - static_cast<double>(k) / count;  // reaches zero at the end
        double v = 0;
        const double w = noise();
        // lp is low-passed noise, so high = w - lp keeps the bright part that the hats and crash
        // use.
        lp += 0.35 * (w - lp);
        const double high = w - lp;
        switch (kind) {
            case 0: {  // kick
                // The kick's pitch starts at 155 Hz and sinks toward 45 Hz with a time constant of
                // about 33 ms.
                const double f = 45.0 + 110.0 * std::exp(-t * 30.0);
                phase += f / rate;
                v = std::sin(2 * kPi * phase) * std::exp(-t * 7.0) * 1.2 + w * 0.15 * std::exp(-t * 200.0);
                break;
            }
            case 1: {  // snare
                phase += 185.0 / rate;
                v = w * 0.7 * std::exp(-t * 16.0) + std::sin(2 * kPi * phase) * 0.5 * std::exp(-t * 25.0);
                break;
            }
            case 2: v = high * 0.6 * std::exp(-t * 55.0); break;  // closed hat
            case 3: v = high * 0.45 * std::exp(-t * 9.0); break;  // open hat
            case 4: v = high * 0.45 * std::exp(-t * 2.6); break;  // crash
            case 5:
            case 6: {  // toms
                const double base = kind == 5 ? 90.0 : 150.0;
                // Toms start half again above their base (135 or 225 Hz) and settle on 90 or 150
                // Hz.
                phase += (base + base * 0.5 * std::exp(-t * 20.0)) / rate;
                v = std::sin(2 * kPi * phase) * std::exp(-t * 8.0) + w * 0.1 * std::exp(-t * 60.0);
                break;
            }
            default: break;
        }
        m.Add(first + k, v * amp * fade, ins.pan + pans[kind]);
    }
}

// A rush of air: noise through a band-pass whose centre rises over the note.
void RenderWhoosh(Mixer& m, const Instrument& ins, const Note& n, double secondsPerBeat, std::uint32_t seed) {
    const int rate = m.rate;
    // Lasts the note's full length in beats; the gate is not applied.
    const double dur = n.beats * secondsPerBeat;
    const std::size_t first = static_cast<std::size_t>(std::llround(n.startBeat * secondsPerBeat * rate));
    const std::size_t count = static_cast<std::size_t>(dur * rate);
    const double f0 = 440.0 * std::pow(2.0, (n.pitch - 69) / 12.0);
    Noise noise(seed);
    double low = 0, band = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const double u = static_cast<double>(k) / count;
        // The centre starts at the note's pitch and rises by glide semitones, or 24 (two octaves)
        // when glide is 0. It follows a quarter sine, so the rise slows near the end.
        const double fc = f0 * std::pow(2.0, (ins.glide != 0 ? ins.glide : 24.0) * std::sin(kPi * 0.5 * u) / 12.0);
        // Coefficient of a state-variable filter; fc is capped at rate/6, which is 7350 Hz at
        // 44100, to keep this filter form stable.
        const double f = 2.0 * std::sin(kPi * std::min(fc, rate / 6.0) / rate);
        const double q = 0.35;
        // high, band and low are the filter's three outputs; only band is mixed.
        const double high = noise() - low - q * band;
        band += f * high;
        low += f * band;
        // Zero at both ends, and the (1 - 0.3u) tilt moves the peak slightly before the middle.
        const double env = std::pow(std::sin(kPi * u), 1.5) * (1.0 - u * 0.3);
        const double pan = ins.pan + (u - 0.5) * 0.8;  // sweeps across
        m.Add(first + k, band * env * ins.volume * n.velocity, pan);
    }
}

// Metal on metal: inharmonic partials with their own decays and a short noise burst.
void RenderClang(Mixer& m, const Instrument& ins, const Note& n, double secondsPerBeat, std::uint32_t seed) {
    const int rate = m.rate;
    // Lasts the note's full length in beats, and the linear fade ends every partial at zero.
    const double dur = n.beats * secondsPerBeat;
    const std::size_t first = static_cast<std::size_t>(std::llround(n.startBeat * secondsPerBeat * rate));
    const std::size_t count = static_cast<std::size_t>(dur * rate);
    const double f0 = 440.0 * std::pow(2.0, (n.pitch - 69) / 12.0);
    // Partials at these multiples of the pitch, each with its own level and its own decay rate per
    // second.
    const double ratios[] = {1.0, 2.76, 5.40, 8.93, 13.34};
    const double levels[] = {0.5, 0.35, 0.25, 0.15, 0.1};
    const double decays[] = {6.0, 9.0, 14.0, 20.0, 30.0};
    Noise noise(seed);
    for (std::size_t k = 0; k < count; ++k) {
        const double t = static_cast<double>(k) / rate;
        const double fade = 1.0 - static_cast<double>(k) / count;
        double v = noise() * 0.8 * std::exp(-t * 45.0);
        for (int p = 0; p < 5; ++p) v += levels[p] * std::sin(2 * kPi * f0 * ratios[p] * t) * std::exp(-t * decays[p]);
        // A 4 ms ramp softens the onset of the noise burst and the partials.
        const double attack = std::min(1.0, t / 0.004);
        m.Add(first + k, v * attack * fade * ins.volume * n.velocity, ins.pan);
    }
}

}  // namespace

// Works in three passes: read the score lines, parse each track and check that all tracks end on
// the same beat, then render into a mixer with room past the end. Echo, loop folding or fades, and
// balancing come last.
Audio RenderScore(const std::string& scorePath) {
    double tempo = 120, tail = 1.0, echo = 0.0;
    bool loop = false, effect = false;
    std::map<std::string, Instrument> instruments;
    std::map<std::string, std::string> tracks;
    std::vector<std::string> order;
    // A later tempo, tail or echo line overrides an earlier one, and an instrument line may
    // redefine a name.
    for (const SourceLine& l : ReadSource(scorePath)) {
        if (l.words.empty()) continue;
        const std::vector<std::string>& w = l.words;
        const std::string at = scorePath + ":" + std::to_string(l.number);
        if (w[0] == "tempo" && w.size() == 2) tempo = ToNumber(w[1], at);
        else if (w[0] == "loop" && w.size() == 1) loop = true;
        else if (w[0] == "once" && w.size() == 1) loop = false;
        else if (w[0] == "tail" && w.size() == 2) tail = ToNumber(w[1], at);
        else if (w[0] == "echo" && w.size() == 2) echo = ToNumber(w[1], at);
        else if (w[0] == "effect" && w.size() == 1) effect = true;
        else if (w[0] == "instrument" && w.size() >= 2) instruments[w[1]] = ParseInstrument(w, at);
        else if (w[0].size() > 1 && w[0].back() == ':') {
            // A line 'name: MML' appends its text to that instrument's track, so a part may span
            // many lines; the instrument must be defined on an earlier line. order records first
            // appearance, which fixes the render order and the seeds.
            const std::string name = w[0].substr(0, w[0].size() - 1);
            if (!instruments.count(name)) throw std::runtime_error(at + ": no instrument " + name);
            if (!tracks.count(name)) order.push_back(name);
            // The MML is taken from the raw text after the first colon, not from the split words.
            const std::size_t colon = l.text.find(':');
            tracks[name] += " " + l.text.substr(colon + 1);
        } else {
            throw std::runtime_error(at + ": unknown line '" + l.text + "'");
        }
    }
    if (tracks.empty()) throw std::runtime_error(scorePath + ": no notes");
    if (tempo <= 0) throw std::runtime_error(scorePath + ": tempo must be positive");
    // Seconds per beat: 120 bpm gives 0.5.
    const double spb = 60.0 / tempo;
    const int rate = 44100;

    std::map<std::string, std::vector<Note>> parsed;
    double lengthBeats = 0, longestRelease = 0;
    for (const std::string& name : order) {
        parsed[name] = ParseMml(tracks[name], instruments[name].wave == "drum", scorePath + " track " + name);
        // The end marker is the last element and holds the track's length in beats.
        lengthBeats = std::max(lengthBeats, parsed[name].back().startBeat);
        longestRelease = std::max(longestRelease, instruments[name].release);
    }
    // Every part runs to the same end: a part that is longer or shorter is a mistake in the score.
    for (const std::string& name : order)
        if (std::abs(parsed[name].back().startBeat - lengthBeats) > 1e-6)
            throw std::runtime_error(scorePath + ": part " + name + " lasts " +
                                     std::to_string(parsed[name].back().startBeat) + " beats, the longest " +
                                     std::to_string(lengthBeats));
    const double seconds = lengthBeats * spb;
    // A loop is exactly the score's length; a one-shot keeps tail seconds after the last beat. At
    // 120 bpm, 8 beats with tail 1 give round(5*44100) = 220500 samples.
    const std::size_t body = static_cast<std::size_t>(std::llround((loop ? seconds : seconds + tail) * rate));
    const double echoTail = echo > 0 ? 3.0 : 0.0;
    Mixer m{rate, {}, {}};
    // Room past the body for the longest release, 2 s more for hits such as the 1.6 s crash, and 3
    // s for echo; anything later is dropped by Mixer::Add.
    m.left.assign(body + static_cast<std::size_t>((longestRelease + 2.0 + echoTail) * rate), 0.0);
    m.right.assign(m.left.size(), 0.0);

    // Seeds rise by one per note in a fixed order, so each note's noise differs but the output
    // repeats exactly.
    std::uint32_t seed = 1;
    for (const std::string& name : order) {
        const Instrument& ins = instruments[name];
        for (const Note& n : parsed[name]) {
            if (n.pitch < 0) continue;
            ++seed;
            if (ins.wave == "drum") RenderDrum(m, ins, n, spb, seed);
            else if (ins.wave == "whoosh") RenderWhoosh(m, ins, n, spb, seed);
            else if (ins.wave == "clang") RenderClang(m, ins, n, spb, seed);
            else RenderTone(m, ins, n, spb, seed);
        }
    }
    if (echo > 0) {
        // Left echoes after 0.75 beat and right after one beat.
        const std::size_t dl = static_cast<std::size_t>(0.75 * spb * rate),
                          dr = static_cast<std::size_t>(1.0 * spb * rate);
        // l and r start as copies of the dry mix and are updated in place, so reads at earlier
        // indices already include echoes and each echo feeds the next. m.left and m.right stay
        // dry.
        std::vector<double> l = m.left, r = m.right;
        for (std::size_t i = 0; i < l.size(); ++i) {
            // Cross-fed echo: each side hears the other's past.
            if (i >= dl) l[i] += echo * 0.5 * (r[i - dl] + m.left[i - dl] * 0.4);
            if (i >= dr) r[i] += echo * 0.5 * (l[i - dr] + m.right[i - dr] * 0.4);
        }
        m.left = l;
        m.right = r;
    }
    Audio a;
    a.rate = rate;
    a.loop = loop;
    std::vector<double> left(body, 0.0), right(body, 0.0);
    // Folding everything past the body back onto its start lets notes that ring over the end sound
    // at the top of the next repeat.
    if (loop) {
        for (std::size_t i = 0; i < m.left.size(); ++i) {
            left[i % body] += m.left[i];
            right[i % body] += m.right[i];
        }
    } else {
        // A one-shot keeps only the body, with a 4 ms linear fade-in (176 samples) and an 80 ms
        // raised-cosine fade-out (3528 samples).
        std::copy_n(m.left.begin(), body, left.begin());
        std::copy_n(m.right.begin(), body, right.begin());
        const std::size_t fadeIn = static_cast<std::size_t>(0.004 * rate),
                          fadeOut = static_cast<std::size_t>(0.08 * rate);
        for (std::size_t i = 0; i < std::min(fadeIn, body); ++i) {
            left[i] *= static_cast<double>(i) / fadeIn;
            right[i] *= static_cast<double>(i) / fadeIn;
        }
        for (std::size_t i = 0; i < std::min(fadeOut, body); ++i) {
            // g is 0 at the last sample and rises to nearly 1 at fadeOut samples before the end.
            const double g = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / fadeOut);
            left[body - 1 - i] *= g;
            right[body - 1 - i] *= g;
        }
    }
    // Levels are balanced in double precision, before the narrowing to float below.
    BalanceLevels(left, right, rate, loop, effect ? LevelKind::Effect : LevelKind::Music);
    a.left.resize(body);
    a.right.resize(body);
    for (std::size_t i = 0; i < body; ++i) {
        a.left[i] = static_cast<float>(left[i]);
        a.right[i] = static_cast<float>(right[i]);
    }
    return a;
}

// Encodes with libvorbis at VBR quality 0.4, in one channel when right is empty and in two
// otherwise. The three header packets are flushed onto their own pages before any audio page.
void WriteOggVorbis(const Audio& audio, const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) throw std::runtime_error("cannot write " + path);
    vorbis_info vi;
    vorbis_info_init(&vi);
    const bool mono = audio.right.empty();
    if (vorbis_encode_init_vbr(&vi, mono ? 1 : 2, audio.rate, 0.4f) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("the Vorbis encoder refuses the settings");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "laneguard");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x6c67);  // a fixed serial number keeps the bytes the same from run to run
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&vd, &vc, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &headerComment);
    ogg_stream_packetin(&os, &headerCode);
    ogg_page page;
    bool ok = true;
    // Write failures are recorded in ok rather than thrown, so the encoder state is still cleared
    // before the error is reported.
    auto writePage = [&]() {
        ok = ok && std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), file.get()) ==
                       static_cast<std::size_t>(page.header_len);
        ok = ok && std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), file.get()) ==
                       static_cast<std::size_t>(page.body_len);
    };
    while (ogg_stream_flush(&os, &page) != 0) writePage();

    const std::size_t total = audio.left.size();
    std::size_t done = 0;
    bool eos = false;
    while (!eos) {
        // Audio goes in chunks of up to 1024 frames. Once everything is in, n is 0, and wrote(0)
        // tells the encoder that the stream has ended, so it emits its final packets and an
        // end-of-stream page.
        const std::size_t n = std::min<std::size_t>(1024, total - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            std::copy_n(audio.left.begin() + static_cast<std::ptrdiff_t>(done), n, buffer[0]);
            if (!mono) std::copy_n(audio.right.begin() + static_cast<std::ptrdiff_t>(done), n, buffer[1]);
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                // No more pages are written once the end-of-stream page is out.
                while (!eos && ogg_stream_pageout(&os, &page) != 0) {
                    writePage();
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // If the final packets did not fill a page, this flush writes what remains and ends the
        // loop.
        if (n == 0 && !eos) {
            // The encoder has flushed everything once it has been told the stream is over.
            while (ogg_stream_flush(&os, &page) != 0) writePage();
            eos = true;
        }
    }
    // Cleanup runs in the reverse order of setup.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    if (!ok) throw std::runtime_error("cannot write " + path);
}

// Decodes a whole Ogg Vorbis file into float samples. A mono file leaves right empty, the same
// convention WriteOggVorbis uses.
Audio ReadOggVorbis(const std::string& path) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) throw std::runtime_error("cannot decode " + path + " as Ogg Vorbis");
    const vorbis_info* vi = ov_info(&vf, -1);
    if (vi == nullptr || vi->channels < 1 || vi->channels > 2) {
        ov_clear(&vf);
        throw std::runtime_error(path + ": one or two channels expected");
    }
    Audio a;
    a.rate = static_cast<int>(vi->rate);
    const int channels = vi->channels;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        // ov_read_float returns frames per channel, 0 at the end and a negative value on error.
        // pcm points into the decoder's own buffers, so the samples are copied out at once;
        // changes of section are ignored.
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n < 0) {
            ov_clear(&vf);
            throw std::runtime_error(path + ": damaged Vorbis stream");
        }
        if (n == 0) break;
        a.left.insert(a.left.end(), pcm[0], pcm[0] + n);
        if (channels == 2) a.right.insert(a.right.end(), pcm[1], pcm[1] + n);
    }
    ov_clear(&vf);
    return a;
}

}  // namespace assetgen
