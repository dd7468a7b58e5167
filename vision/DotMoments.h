#pragma once

// The moments that vpDot2 sums along a dot's contour, with its arithmetic: each step's increment
// is worked out in double from the step's start pixel (u, v), rounded to float, and added to a
// double sum, in the order of the path from its first border pixel. Only that order and those
// roundings give its sums bit for bit.
struct CMomentsContour
{
  // The increment as a float in memory: GCC 12 at -O2 (superword vectorisation and partial
  // redundancy elimination) otherwise adds some increments without their float rounding.
  static float EnFloat(float f)
  {
    asm("" : "+m"(f));
    return f;
  }

  double m00 = 0, m10 = 0, m01 = 0, m11 = 0, m20 = 0, m02 = 0;

  // The step from pixel (u, v) in Freeman direction d (0 right, 2 row + 1, 4 left, 6 row - 1).
  void AjouterPas(int u, int v, unsigned d)
  {
    float dS = 0, dMu = 0, dMv = 0, dMuv = 0, dMu2 = 0, dMv2 = 0;
    // vpDot2 squares these in int; past 46340 the product wraps as it does there, without overflow.
    const int uu = static_cast<int>(static_cast<unsigned>(u) * static_cast<unsigned>(u));
    const int vv = static_cast<int>(static_cast<unsigned>(v) * static_cast<unsigned>(v));
    switch (d) {
    case 0:
      dS = static_cast<float>(v);
      dMv = static_cast<float>(0.5 * v * v);
      dMuv = static_cast<float>(0.25 * v * v * (2 * u + 1));
      dMv2 = static_cast<float>(1.0 / 3. * v * v * v);
      break;
    case 1: {
      dS = static_cast<float>(v + 0.5);
      dMu = -static_cast<float>(0.5 * u * (u + 1) + 1.0 / 6.0);
      dMv = static_cast<float>(0.5 * v * (v + 1) + 1.0 / 6.0);
      const float demiU = static_cast<float>(0.5 * u);
      dMuv = static_cast<float>(vv * (0.25 + demiU) + v * (1. / 3. + demiU) + 1. / 6. * u + 0.125);
      dMu2 = static_cast<float>(-1. / 3. * u * (uu + 1.5 * u + 1.) - 1. / 12.0);
      dMv2 = static_cast<float>(1. / 3. * v * (vv + 1.5 * v + 1.) + 1. / 12.0);
      break;
    }
    case 2:
      dMu = static_cast<float>(-0.5 * u * u);
      dMu2 = static_cast<float>(-1.0 / 3. * u * u * u);
      break;
    case 3: {
      dS = static_cast<float>(-v - 0.5);
      dMu = -static_cast<float>(0.5 * u * (u - 1) + 1.0 / 6.0);
      dMv = -static_cast<float>(0.5 * v * (v + 1) + 1.0 / 6.0);
      const float demiU = static_cast<float>(0.5 * u);
      dMuv = static_cast<float>(vv * (0.25 - demiU) + v * (1. / 3. - demiU) - 1. / 6. * u + 0.125);
      dMu2 = static_cast<float>(-1. / 3. * u * (uu - 1.5 * u + 1.) - 1. / 12.0);
      dMv2 = static_cast<float>(-1. / 3. * v * (vv + 1.5 * v + 1.) - 1. / 12.0);
      break;
    }
    case 4:
      dS = static_cast<float>(-v);
      dMv = static_cast<float>(-0.5 * v * v);
      dMuv = static_cast<float>(-0.25 * v * v * (2 * u - 1));
      dMv2 = static_cast<float>(-1.0 / 3. * v * v * v);
      break;
    case 5: {
      dS = static_cast<float>(-v + 0.5);
      dMu = static_cast<float>(0.5 * u * (u - 1) + 1.0 / 6.0);
      dMv = static_cast<float>(-(0.5 * v * (v - 1) + 1.0 / 6.0));
      const float demiU = static_cast<float>(0.5 * u);
      dMuv = static_cast<float>(vv * (0.25 - demiU) - v * (1. / 3. - demiU) - 1. / 6. * u + 0.125);
      dMu2 = static_cast<float>(1. / 3. * u * (uu - 1.5 * u + 1.) - 1. / 12.0);
      dMv2 = static_cast<float>(-1. / 3. * v * (vv - 1.5 * v + 1.) - 1. / 12.0);
      break;
    }
    case 6:
      dMu = static_cast<float>(0.5 * u * u);
      dMu2 = static_cast<float>(1.0 / 3. * u * u * u);
      break;
    default: { // 7
      dS = static_cast<float>(v - 0.5);
      dMu = static_cast<float>(0.5 * u * (u + 1) + 1.0 / 6.0);
      dMv = static_cast<float>(0.5 * v * (v - 1) + 1.0 / 6.0);
      const float demiU = static_cast<float>(0.5 * u);
      dMuv = static_cast<float>(vv * (0.25 + demiU) - v * (1. / 3. + demiU) + 1. / 6. * u + 0.125);
      dMu2 = static_cast<float>(1. / 3. * u * (uu + 1.5 * u + 1.) + 1. / 12.0);
      dMv2 = static_cast<float>(1. / 3. * v * (vv - 1.5 * v + 1.) - 1. / 12.0);
      break;
    }
    }
    m00 += EnFloat(dS);
    m10 += EnFloat(dMu);
    m01 += EnFloat(dMv);
    m11 += EnFloat(dMuv);
    m20 += EnFloat(dMu2);
    m02 += EnFloat(dMv2);
  }
};
