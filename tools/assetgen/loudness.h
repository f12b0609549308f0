// Loudness after EBU R128 / ITU-R BS.1770: K-weighted, gated integrated loudness, momentary and
// short-term maxima, 4x oversampled true peak; and the share of the energy below 200 Hz.
// The gain stage that brings a rendered piece to the pack's marks uses them.
#pragma once

#include <vector>

namespace assetgen {

struct Audio;

struct LoudnessReport {
    double integrated = -70.0;    // LUFS, gated (-70 when every block is below the absolute gate)
    double momentaryMax = -70.0;  // LUFS, loudest 400 ms window
    double shortTermMax = -70.0;  // LUFS, loudest 3 s window (the whole piece when shorter)
    double truePeak = -120.0;     // dBTP
    double lowShare = 0.0;        // share of the energy below 200 Hz, 0..1
};

// Channels of equal length; one (mono) or two (left, right).
LoudnessReport MeasureLoudness(const std::vector<std::vector<float>>& channels, int rate);
LoudnessReport MeasureLoudness(const Audio& audio);

// The pack's marks.
inline constexpr double kMusicLoudness = -16.0;   // LUFS, integrated, every music piece
inline constexpr double kEffectLoudness = -11.0;  // LUFS, momentary maximum of an effect
inline constexpr double kTruePeakCeiling = -2.0;  // dBTP before encoding: Vorbis adds up to ~1 dB (the limit is -1)
inline constexpr double kLowShareCeiling = 0.40;  // energy share below 200 Hz (the limit is 0.45)

enum class LevelKind { Music, Effect };

// Brings rendered stereo audio to the marks: a low shelf at 200 Hz as deep as needed (at most
// 12 dB) to bring the low share under kLowShareCeiling, a gain to the loudness target (music:
// integrated, effects: momentary maximum), and a look-ahead true-peak limiter under the ceiling.
// A loop is processed as a loop, so its end still runs into its start.
void BalanceLevels(std::vector<double>& left, std::vector<double>& right, int rate, bool loop, LevelKind kind);

}  // namespace assetgen
