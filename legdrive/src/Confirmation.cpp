/*
 * Shows what is about to move and lets it start only if oui is set or someone at a terminal
 * answers with an empty line. Questions and refusals go to standard error.
 */
#include <legdrive/Confirmation.h>

#include <cstdio>
#include <unistd.h>

bool ConfirmerMouvement(const char* programme, const std::string& description, bool oui)
{
  std::fprintf(stderr, "%s\n", description.c_str());
  if (oui) return true;
  if (!isatty(STDIN_FILENO)) {
    std::fprintf(stderr,
                 "%s: standard input is not a terminal, nobody can confirm: give --yes to move without asking\n",
                 programme);
    return false;
  }
  std::fprintf(stderr, "Press Enter to start, Ctrl-D to cancel: ");
  std::fflush(stderr);
  std::string reponse;
  int c;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') reponse += static_cast<char>(c);
  // End of input cancels even after some characters, so a half-typed line never starts a motion.
  if (c == EOF) {
    std::fprintf(stderr, "\n%s: cancelled, nothing moved\n", programme);
    return false;
  }
  if (!reponse.empty()) {
    std::fprintf(stderr, "%s: not confirmed (only Enter starts), nothing moved\n", programme);
    return false;
  }
  return true;
}
