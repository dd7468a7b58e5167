/*
 * Solves six-unknown systems by elimination with row swaps, then back substitution. Least squares
 * is reduced to the same solver through its normal equations, so a rank-deficient l surfaces there
 * as a singular matrix.
 */
#include "ResolutionLineaire.h"

#include <cmath>
#include <utility>

CVecteur6 ResoudreSysteme(CMatrice6 a, CVecteur6 b)
{
  double echelle = 0;
  for (const auto& ligne : a)
    for (double x : ligne) echelle = std::max(echelle, std::fabs(x));
  for (int k = 0; k < 6; ++k) {
    int pivot = k;
    for (int i = k + 1; i < 6; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[pivot][k])) pivot = i;
    // The threshold is relative to the largest input entry, so units don't matter; the negated
    // test also rejects a NaN pivot and an all-zero matrix.
    if (!(std::fabs(a[pivot][k]) > 1e-12 * echelle)) throw CErreurSinguliere("the system is singular");
    std::swap(a[k], a[pivot]);
    std::swap(b[k], b[pivot]);
    for (int i = k + 1; i < 6; ++i) {
      const double f = a[i][k] / a[k][k];
      for (int j = k; j < 6; ++j) a[i][j] -= f * a[k][j];
      b[i] -= f * b[k];
    }
  }
  CVecteur6 x{};
  for (int k = 5; k >= 0; --k) {
    double s = b[k];
    for (int j = k + 1; j < 6; ++j) s -= a[k][j] * x[j];
    x[k] = s / a[k][k];
  }
  return x;
}

CVecteur6 ResoudreMoindresCarres(const std::vector<CVecteur6>& l, const std::vector<double>& e)
{
  CMatrice6 n{};
  CVecteur6 b{};
  // Accumulates n = l^T l and b = l^T e; e needs one entry per row of l.
  for (std::size_t r = 0; r < l.size(); ++r) {
    for (int i = 0; i < 6; ++i) {
      b[i] += l[r][i] * e[r];
      for (int j = 0; j < 6; ++j) n[i][j] += l[r][i] * l[r][j];
    }
  }
  return ResoudreSysteme(n, b);
}
