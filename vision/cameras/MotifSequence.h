#pragma once

#include <string>

// The name pattern of an image sequence, such as dir/image.%04d.pgm. ViSP formats it printf-style
// into a fixed buffer, so only patterns whose every formatted name is safe there are accepted:
// exactly one %d (with an optional 0 flag and a width of at most kLargeurMaxMotif), %% for a
// literal percent sign, and no formatted name longer than kLongueurMaxNom characters.
constexpr int kLargeurMaxMotif = 10;
constexpr std::string::size_type kLongueurMaxNom = 4095; // PATH_MAX, its terminating zero apart

// Throws CErreurRelecture, saying in one line what is wrong with the pattern.
void VerifierMotif(const std::string& motif);

// The file name of frame `numero` (not negative) of a pattern accepted by VerifierMotif.
std::string NommerImage(const std::string& motif, long numero);
