#pragma once

#include <cstdio>
#include <string>

// Console output shared by two threads: each text goes out in one write, so that the lines of
// the threads interleave only as whole lines.
//
// Output that cannot reach standard output (a full disk, a closed pipe) ends the process at
// once, after one line on standard error, with status kStatutSortiePerdue: a run whose reports
// are lost has failed. What is registered in FinAbrupte.h is let go first.
constexpr int kStatutSortiePerdue = 1;

// A memory shortage ends the process at once, after one line on standard error ("PROGRAM: out of
// memory"), with this status.
constexpr int kStatutMemoireEpuisee = 5;

// First thing in a program: descriptors 0, 1 and 2 are open (on /dev/null, for reading only,
// where they were closed), a write to a closed pipe fails instead of killing the process, and a
// memory shortage ends it as said above.
void PreparerConsole();

// Writes the text in one call and flushes the stream.
void EcrireEtVider(std::FILE* flux, const std::string& texte);

// Flushes standard output and ends the process as above when anything written to it so far
// (printf-style output included) was lost. For the end of a program's run.
void VerifierSortie();
