#pragma once

// Writes one error-trace line to standard error and flushes it:
//   "!!\t<module>: <function>(#<line>) :<message>\n"
// The message is written as it stands (it is not used as a format).
void TraceErreur(const char* module, const char* fonction, int ligne, const char* message);
