#pragma once

#include <cstdio>
#include <string>

// Console output shared by two threads: each text goes out in one write, so that the lines of
// the threads interleave only as whole lines.

// Writes the text in one call, without flushing the stream.
void Ecrire(std::FILE* flux, const std::string& texte);

// Writes the text in one call and flushes the stream.
void EcrireEtVider(std::FILE* flux, const std::string& texte);
