#pragma once

#include <list>
#include <string>
#include <vector>

#include <visp3/blob/vpDot2.h>

// Reading a tracker's run back, to compare it with ViSP's own search on the frames delivered.

// The per-frame blocks of the tracking loop: each the lines "Dot i : u v" of one frame.
std::vector<std::vector<std::string>> DecouperBlocsTrames(const std::string& sortie);
// The ten reports, each written as the loop writes a frame's dots ("Point n" as "Dot n").
std::vector<std::vector<std::string>> LireRapportsCommeBlocs(const std::string& sortie);
// The characteristics block that the tracker prints for its reference dot.
std::string EcrireCaracteristiques(vpDot2& dot);
// The lines "Dot i : u v" of a list of dots, as the loop prints them.
std::vector<std::string> EcrireLignesDots(const std::list<vpDot2>& dots);
