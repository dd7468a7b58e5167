#pragma once

#include <cstddef>

// The C library's own functions, past the stand-in in the lookup order.
namespace libc
{
int Fermer(int fd);
void* Projeter(void* adresse, size_t longueur, int protection, int drapeaux, int fd, long decalage);
int Deprojeter(void* adresse, size_t longueur);
} // namespace libc
