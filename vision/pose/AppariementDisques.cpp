/*
 * Finds which image dot shows which target disc by exhaustive search. Subsets of dots are set
 * against subsets of discs of the same size, largest size first, and the search ends at the first
 * size where some hypothesis fits. Each hypothesis lays one convex hull on the other and pairs the
 * inner points in some order, then a homography and the pose read from it give the reprojection
 * error that decides. Fits are counted over a whole size, since a second one makes the result
 * ambiguous.
 */
#include "AppariementDisques.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "PosePlan.h"

namespace
{
// Holds a dot in normalised image coordinates or a disc in the target's plane, so that the same
// hull code serves both.
struct CPoint2
{
  double x, y;
};

// Twice the signed area of the triangle o, a, b: positive for a counter-clockwise turn, zero when
// aligned. For (0,0), (1,0), (0,1) it is 1.
double Croix(const CPoint2& o, const CPoint2& a, const CPoint2& b)
{
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Indices (into sel) of the convex hull's vertices in counter-clockwise order (points on an edge
// are not vertices); the others go to interieurs.
void Enveloppe(const std::vector<CPoint2>& p, const std::vector<int>& sel, std::vector<int>& sommets,
               std::vector<int>& interieurs)
{
  std::vector<int> idx(sel);
  std::sort(idx.begin(), idx.end(),
            [&](int a, int b) { return p[a].x < p[b].x || (p[a].x == p[b].x && p[a].y < p[b].y); });
  std::vector<int> h(2 * idx.size());
  size_t k = 0;
  for (size_t i = 0; i < idx.size(); ++i) {
    // Popping on zero as well drops points aligned on an edge, so they end up among the inner
    // points.
    while (k >= 2 && Croix(p[h[k - 2]], p[h[k - 1]], p[idx[i]]) <= 0) {
      --k;
    }
    h[k++] = idx[i];
  }
  // The bound t keeps this second chain from popping the end of the first one.
  for (size_t i = idx.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Croix(p[h[k - 2]], p[h[k - 1]], p[idx[i - 1]]) <= 0) {
      --k;
    }
    h[k++] = idx[i - 1];
  }
  // The second chain ends on the starting point again, so the last entry goes: a square leaves k =
  // 5 and four vertices.
  h.resize(k > 0 ? k - 1 : 0);
  sommets = h;
  interieurs.clear();
  for (int i : sel) {
    if (std::find(sommets.begin(), sommets.end(), i) == sommets.end()) {
      interieurs.push_back(i);
    }
  }
}

// Calls f with each subset of size k of 0..n-1.
template <typename F>
void PourChaqueSousEnsemble(int n, int k, F f)
{
  std::vector<int> s(k);
  for (int i = 0; i < k; ++i) {
    s[i] = i;
  }
  while (true) {
    f(s);
    // Finds the rightmost index that can still grow. With n = 5 and k = 3, {0,3,4} is followed by
    // {1,2,3}.
    int i = k - 1;
    while (i >= 0 && s[i] == n - k + i) {
      --i;
    }
    if (i < 0) {
      return;
    }
    ++s[i];
    for (int j = i + 1; j < k; ++j) {
      s[j] = s[j - 1] + 1;
    }
  }
}
} // namespace

CAppariement ApparierDisques(const std::vector<CPointImage>& points, const scene::CModeleCible& cible,
                             const scene::CModeleCamera& camera)
{
  CAppariement resultat;
  const int m = static_cast<int>(cible.mDisques.size());
  const int n = static_cast<int>(points.size());
  // Set before any return, so the caller can index it by disc whatever the issue.
  resultat.pointDuDisque.assign(m, -1);
  if (n < 4 || m < 4) {
    resultat.issue = CAppariement::CIssue::TropPeu;
    return resultat;
  }
  if (n > kPointsAuPlus) {
    resultat.issue = CAppariement::CIssue::TropDePoints;
    return resultat;
  }

  std::vector<CPoint2> image(n), modele(m);
  for (int i = 0; i < n; ++i) {
    image[i] = {(points[i].u - camera.mU0) / camera.mFocale, (points[i].v - camera.mV0) / camera.mFocale};
  }
  for (int j = 0; j < m; ++j) {
    modele[j] = {cible.mDisques[j][0], cible.mDisques[j][1]};
  }

  // Fewest discs a match may have: all but one for a target of five or more, four at least.
  const int plancher = std::max(4, m - 1);
  std::vector<CCorrespondance> paires;
  std::vector<int> sommetsI, interieursI, sommetsM, interieursM;
  // With six discs and four dots, k starts at 4 below a floor of 5: nothing is tried and the issue
  // is Aucun.
  for (int k = std::min(n, m); k >= plancher; --k) {
    int acceptes = 0;
    double meilleure = std::numeric_limits<double>::infinity();
    std::vector<int> retenu(m, -1);
    vpHomogeneousMatrix poseRetenue;
    PourChaqueSousEnsemble(n, k, [&](const std::vector<int>& selI) {
      Enveloppe(image, selI, sommetsI, interieursI);
      PourChaqueSousEnsemble(m, k, [&](const std::vector<int>& selM) {
        Enveloppe(modele, selM, sommetsM, interieursM);
        const size_t h = sommetsM.size();
        // Fewer than three vertices means aligned points. Equal hull sizes also make the inner
        // counts equal, which the indexing of inner relies on.
        if (h != sommetsI.size() || h < 3) {
          return;
        }
        std::vector<int> inner(interieursI);
        // next_permutation reaches every order only when started from the ascending one. Without
        // inner points the body still runs once.
        std::sort(inner.begin(), inner.end());
        do {
          for (int sens = 0; sens < 2; ++sens) {
            for (size_t r = 0; r < h; ++r) {
              std::vector<int> pourDisque(m, -1);
              paires.clear();
              for (size_t i = 0; i < h; ++i) {
                // Adding h before subtracting i keeps the unsigned value from wrapping. With h = 4
                // and r = 1, j runs 1, 2, 3, 0 one way and 1, 0, 3, 2 the other.
                const size_t j = sens == 0 ? (r + i) % h : (r + h - i) % h;
                pourDisque[sommetsM[i]] = sommetsI[j];
              }
              for (size_t i = 0; i < inner.size(); ++i) {
                pourDisque[interieursM[i]] = inner[i];
              }
              for (int d = 0; d < m; ++d) {
                if (pourDisque[d] >= 0) {
                  paires.push_back({modele[d].x, modele[d].y, image[pourDisque[d]].x, image[pourDisque[d]].y});
                }
              }
              std::array<double, 9> H;
              vpHomogeneousMatrix cMt;
              if (!CalculerHomographie(paires, H) || !PoseDepuisHomographie(H, cMt)) {
                continue;
              }
              const double e = ErreurReprojection(paires, cMt, camera.mFocale);
              if (e <= kToleranceAppariementPx) {
                ++acceptes;
                if (e < meilleure) {
                  meilleure = e;
                  retenu = pourDisque;
                  poseRetenue = cMt;
                }
              }
            }
          }
        } while (std::next_permutation(inner.begin(), inner.end()));
      });
    });
    // Smaller sizes are not tried after a fit, as subsets of a good match could fit too and make
    // it look ambiguous.
    if (acceptes > 0) {
      resultat.issue = acceptes == 1 ? CAppariement::CIssue::Unique : CAppariement::CIssue::Ambigu;
      resultat.erreurPx = meilleure;
      // An ambiguous result carries the best error only; its discs stay at -1.
      if (acceptes == 1) {
        resultat.pointDuDisque = retenu;
        resultat.cMt = poseRetenue;
      }
      return resultat;
    }
  }
  resultat.issue = CAppariement::CIssue::Aucun;
  return resultat;
}
