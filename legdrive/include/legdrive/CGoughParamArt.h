#pragma once

// Parameters of one leg. A plain record, copied whole; nothing checks its values.
struct CGoughParamArt
{
  double mPositionMin = 0.345; // lower travel limit, metres
  double mPositionMax = 0.485; // upper travel limit, metres
  int mCodeMin = 4510;         // output code of position 0, lowest code a position command gives
  int mCodeMax = 12000;        // highest code a position command gives
  // Output codes per metre: (12000 - 4510) / (0.485 - 0.345) evaluated in double precision, which lands
  // one unit in the last place below 53500. Written as that exact double so that no compiler's excess
  // precision (x87 on 32-bit x86) can round it to 53500.
  double mGainSortie = 0x1.a1f7fffffffffp+15;
  int mOffsetCodeur = 3340;      // sensor code of position 0
  double mGainCodeur = 427786.0; // sensor codes per metre
};
