// Real Ogg Vorbis files for the sound tests: a tone of a given length, encoded with libvorbisenc.
#pragma once

#include <string>

namespace sdltest {

// A mono or stereo tone of `seconds` at `rate` Hz. False when the file cannot be written.
bool WriteToneOgg(const std::string& path, double seconds, int rate = 44100, int channels = 2, double hz = 440.0);

}  // namespace sdltest
