#pragma once
// The small linear algebra of the control law: six unknowns.

#include <array>
#include <stdexcept>
#include <vector>

using CMatrice6 = std::array<std::array<double, 6>, 6>;
using CVecteur6 = std::array<double, 6>;

class CErreurSinguliere : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// x with a x = b (Gauss with partial pivoting); CErreurSinguliere when a is singular.
CVecteur6 ResoudreSysteme(CMatrice6 a, CVecteur6 b);

// The x that minimises |l x - e| (normal equations); l has six columns and at least six rows.
CVecteur6 ResoudreMoindresCarres(const std::vector<CVecteur6>& l, const std::vector<double>& e);
