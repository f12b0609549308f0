// Small stand-ins for the asset pack: structurally valid PNG and Ogg Vorbis files of chosen sizes
// and lengths, and a whole data folder of them, so that logic tests need no generated assets.
#pragma once

#include <map>
#include <string>

namespace testsupport {

// A PNG of the given size (RGBA, mid-grey); decodable by any PNG reader.
void WriteFakePng(const std::string& path, int width, int height);
// An Ogg stream whose identification header and last granule give the stated length. Enough
// for the headless backend, which does not decode audio.
void WriteFakeOgg(const std::string& path, double seconds);
void WriteFile(const std::string& path, const std::string& bytes);

struct FakeDataOptions {
    // Sound lengths in seconds by path; paths not listed get 60 s (battle music) or 1 s.
    std::map<std::string, double> soundSeconds;
    // Text files by path; the defaults are ASCII story tables of the right shape.
    std::map<std::string, std::string> texts;
};

// Creates every file the game loads under `dir` (made if needed).
void MakeFakeDataDir(const std::string& dir, const FakeDataOptions& options = {});

// A fresh empty directory under the system's temporary folder.
std::string MakeTempDir(const std::string& tag);

}  // namespace testsupport
