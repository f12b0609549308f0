// A small synthesizer playing the project's score notation, and Ogg Vorbis output.
//
// Score file:
//   tempo BPM                  quarter notes per minute
//   loop | once                a loop wraps its release tails round to its start, so the end
//                              meets the beginning; a piece played once gets `tail` seconds of
//                              release and a short fade at both ends
//   tail SECONDS               (once) time after the last note
//   echo AMOUNT                stereo echo (0 = none)
//   effect                     a sound effect: levelled by its loudest moment, not as music
//                              (see loudness.h: every piece comes out at the pack's marks)
//   instrument NAME key=value ...
//       wave = sine | triangle | square | saw | organ | bell | pluck | pad | drum
//       duty, attack, decay, sustain, release (seconds, sustain a level), volume, pan (-1..1),
//       vibrato (semitones), cutoff (Hz, a gentle low-pass), detune (cents), glide (semitones
//       over the note, for effects)
//   NAME: MML                  notes for the instrument NAME; lines add up. Every part must
//                              last as long as the others (pad with rests).
//
// MML: c d e f g a b [+ # -] [length] [.]; r rest; oN octave; > up, < down; lN default length;
// vN velocity 0..15; qN gate in eighths; & ties the next note on; (ceg)4 a chord;
// [ ... ]N repeats N times. Drums (wave=drum): c kick, d snare, e closed hat, f open hat,
// g crash, a low tom, b high tom; effects: wave=whoosh, wave=clang.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct Audio {
    int rate = 44100;
    std::vector<float> left, right;  // right empty: a mono stream
    bool loop = false;
};

Audio RenderScore(const std::string& scorePath);
// Deterministic Ogg Vorbis encoding (fixed stream serial, no comments but the encoder's).
void WriteOggVorbis(const Audio& audio, const std::string& path);
// Decodes an Ogg Vorbis file (one or two channels); throws std::runtime_error on failure.
Audio ReadOggVorbis(const std::string& path);

}  // namespace assetgen
