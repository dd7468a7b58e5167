#pragma once
// What a program that moves the platform refuses before it moves it: a bad argument, a position out
// of reach. Its text is one line that names what is wrong, with no program name and no line end.

#include <stdexcept>
#include <string>

class CRefus : public std::runtime_error
{
public:
  explicit CRefus(const std::string& texte) : std::runtime_error(texte) {}
};
