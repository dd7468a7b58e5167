#pragma once

#include <string>
#include <vector>

// Reading what a program printed.

// The text split into its lines, line ends dropped.
std::vector<std::string> DecouperLignes(const std::string& texte);

// How many times the motif stands in the text, without overlaps.
int CompterOccurrences(const std::string& texte, const std::string& motif);

// The report lines "Point n : u v" of a tracker's output grouped into reports (a report starts at
// Point 0); other lines are left out.
std::vector<std::vector<std::string>> GrouperRapportsPoints(const std::string& sortie);
