#pragma once
// The operator's go before a program's first motion.

#include <string>

// Writes `description` (what will move, and where) on standard error, then:
//  - with `oui` (the program's --yes, for scripts and tests), returns true at once;
//  - otherwise, when standard input is a terminal, asks "Press Enter to start, Ctrl-D to cancel: "
//    and returns true on an empty line, false on anything else or the end of input;
//  - otherwise returns false: nobody is there to confirm.
// Each false is explained by one line on standard error, prefixed by `programme`.
bool ConfirmerMouvement(const char* programme, const std::string& description, bool oui);
