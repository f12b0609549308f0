// Editions of the game: the base pack holds the Japanese edition; a further edition is a folder
// lang/CODE of the data folder whose files stand in for the base files of the same paths. The
// game opens the same paths in every edition; the edition decides which file a path reaches.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The code of the edition the base pack holds.
inline constexpr const char* kBaseEdition = "ja";

// From now on data paths reach the files of this edition (kBaseEdition: the base files alone).
// Reads the edition's faces from lang/CODE/faces.txt.
void SetEdition(const std::string& code);
const std::string& Edition();

// The file a data path of the game reaches in the current edition: lang/CODE/PATH when the
// edition's folder has an entry of that name, else PATH itself.
std::string ResolveDataPath(const std::string& path);

// The font families the edition's text is drawn in first (its faces.txt `story` lines, in
// order); empty for the base edition.
const std::vector<std::string>& EditionFaces();

// The editions the data folder `dataDir` holds: the base one, then every lang/CODE folder whose
// name is a language code.
std::vector<std::string> AvailableEditions(const std::string& dataDir = ".");

// The `story` families of a faces.txt (lines "story FAMILY"; '#' starts a comment line).
std::vector<std::string> ParseFaces(const std::string& text);

}  // namespace platform
