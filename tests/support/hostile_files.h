// Crafted files for the data folder: each passes the format checks (signatures, checksums) or is
// not a regular file at all, and declares something no loader may take at its word.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A well-formed PNG (1-bit grey, every row filtered and deflated) of width x height: tiny on disk,
// width * height pixels once decoded.
void WriteHugePng(const std::string& path, int width, int height);
// A 65-byte PNG whose header declares width x height over an empty image stream.
void WriteDeclaringPng(const std::string& path, int width, int height);
// The Ogg Vorbis stream `ogg` with its identification header saying `rate` and `channels`, the
// first page's checksum made right again.
std::string WithVorbisHeader(std::string ogg, unsigned rate, int channels);
// The Ogg stream `ogg` with every page's granule position scaled by `factor` and its checksum
// made right again: the stream states a length it does not have.
std::string WithScaledGranules(std::string ogg, double factor);
// A sparse file of `bytes` (nothing written: it reads as zeros).
void MakeSparseFile(const std::string& path, long long bytes);
void MakeFifo(const std::string& path);
void MakeSymlink(const std::string& target, const std::string& path);

// The crafted things, by name, each made at a path of the given kind ("png", "ogg", "csv").
struct HostileFile {
    std::string name;
    std::function<void(const std::string& path)> make;
};
// Not regular files and files too big to read, for any kind.
std::vector<HostileFile> HostileForAnyKind();
// Pictures that declare sizes no screen uses.
std::vector<HostileFile> HostilePictures();
// Sounds with rates or channel counts outside what is played; `ogg` is a valid stream to patch.
std::vector<HostileFile> HostileSounds(const std::string& ogg);

// The process's peak resident memory so far, in MB.
long PeakResidentMb();

}  // namespace testsupport
