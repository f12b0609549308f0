/*
 * Builds a sine tone at amplitude 0.3 in an assetgen::Audio buffer and hands it to
 * assetgen::WriteOggVorbis. Any exception from the encoder becomes a false return.
 */
#include "ogg_writer.h"

#include <cmath>
#include <exception>

#include "synth.h"

namespace sdltest {

bool WriteToneOgg(const std::string& path, double seconds, int rate, int channels, double hz) {
    assetgen::Audio tone;
    tone.rate = rate;
    // The sample count truncates: for example, 0.5 s at 44100 gives 22050 samples.
    const auto total = static_cast<std::size_t>(seconds * rate);
    tone.left.resize(total);
    for (std::size_t i = 0; i < total; ++i)
        tone.left[i] = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    // Stereo copies the left channel into the right. Any channel count above 1 gives two channels,
    // and mono leaves right empty.
    if (channels > 1) tone.right = tone.left;
    try {
        assetgen::WriteOggVorbis(tone, path);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace sdltest
