/*
 * Compares two lists of vpDot2 for the tests and explains the first mismatch in the failure
 * message. MemesDots checks the lengths, then walks both lists in step and hands each pair to
 * PremiereDifference, which returns the name of the first property that differs or an empty
 * string. DecrireDot supplies the readable text for both sides of the message. Nothing is shared
 * between calls, and the dots are only read.
 */
#pragma once

#include <algorithm>
#include <list>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <visp3/blob/vpDot2.h>

// Two dot lists are the same when they hold the same dots in the same order, each with the
// same centre, size, surface, grey-level bounds, mean grey level, moments, bounding box, outline
// and Freeman chain, bit for bit.
inline std::string DecrireDot(const vpDot2& d)
{
  std::ostringstream s;
  // 17 significant digits tell any two distinct doubles apart, so centres that differ only in the
  // last bit still print differently.
  s.precision(17);
  s << "(u " << d.getCog().get_u() << ", v " << d.getCog().get_v() << ", w " << d.getWidth() << ", h " << d.getHeight()
    << ", area " << d.getArea() << ", grey [" << d.getGrayLevelMin() << ", " << d.getGrayLevelMax() << "])";
  return s.str();
}

inline bool MemePoint(const vpImagePoint& a, const vpImagePoint& b)
{
  // Under ==, a NaN coordinate makes a point differ even from itself, while 0.0 and -0.0 count as
  // equal.
  return a.get_u() == b.get_u() && a.get_v() == b.get_v();
}

inline bool MemesPoints(const std::list<vpImagePoint>& a, const std::list<vpImagePoint>& b)
{
  // The size test must come first: this form of std::equal takes no end for b and would read past
  // a shorter list.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), MemePoint);
}

// ViSP's own comparison operators allow a small tolerance: these compare exactly.
inline std::string PremiereDifference(const vpDot2& a, const vpDot2& b)
{
  std::list<vpImagePoint> contourA, contourB;
  a.getEdges(contourA);
  b.getEdges(contourB);
  std::list<unsigned int> chaineA, chaineB;
  a.getFreemanChain(chaineA);
  b.getFreemanChain(chaineB);
  const vpColVector momentsA = a.get_nij(), momentsB = b.get_nij();
  const vpRect boiteA = a.getBBox(), boiteB = b.getBBox();
  // The first mismatch wins: dots differing in both width and outline are reported as "size".
  if (!MemePoint(a.getCog(), b.getCog())) return "centre";
  if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight()) return "size";
  if (a.getArea() != b.getArea()) return "area";
  if (a.getGrayLevelMin() != b.getGrayLevelMin() || a.getGrayLevelMax() != b.getGrayLevelMax())
    return "grey-level bounds";
  if (a.getMeanGrayLevel() != b.getMeanGrayLevel()) return "mean grey level";
  for (unsigned i = 0; i < 3; ++i)
    if (momentsA[i] != momentsB[i]) return "moments";
  if (boiteA.getLeft() != boiteB.getLeft() || boiteA.getTop() != boiteB.getTop() ||
      boiteA.getWidth() != boiteB.getWidth() || boiteA.getHeight() != boiteB.getHeight())
    return "bounding box";
  if (!MemesPoints(contourA, contourB)) return "outline";
  if (chaineA != chaineB) return "Freeman chain";
  // These are search settings rather than measurements, so dots with identical shapes still differ
  // if they were configured differently.
  if (a.getGrayLevelPrecision() != b.getGrayLevelPrecision() || a.getSizePrecision() != b.getSizePrecision() ||
      a.getEllipsoidShapePrecision() != b.getEllipsoidShapePrecision() ||
      a.getEllipsoidBadPointsPercentage() != b.getEllipsoidBadPointsPercentage() ||
      a.getMaxSizeSearchDistancePrecision() != b.getMaxSizeSearchDistancePrecision() || a.getGamma() != b.getGamma())
    return "precisions";
  return "";
}

inline ::testing::AssertionResult MemesDots(const std::list<vpDot2>& attendus, const std::list<vpDot2>& trouves)
{
  // The loop below tests only the end of attendus, so equal lengths keep b valid.
  if (attendus.size() != trouves.size()) {
    std::ostringstream s;
    s << "expected " << attendus.size() << " dots, found " << trouves.size() << ":";
    for (const vpDot2& d : attendus) s << "\n  expected " << DecrireDot(d);
    for (const vpDot2& d : trouves) s << "\n  found    " << DecrireDot(d);
    return ::testing::AssertionFailure() << s.str();
  }
  size_t i = 0;
  for (auto a = attendus.begin(), b = trouves.begin(); a != attendus.end(); ++a, ++b, ++i) {
    // The name matters because DecrireDot omits moments, outline and chain: two dots differing
    // only there print the same description.
    const std::string difference = PremiereDifference(*a, *b);
    if (!difference.empty())
      return ::testing::AssertionFailure() << "dot " << i << " differs in its " << difference << ": expected "
                                           << DecrireDot(*a) << ", found " << DecrireDot(*b);
  }
  return ::testing::AssertionSuccess();
}
