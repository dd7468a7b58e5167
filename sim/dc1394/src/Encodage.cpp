/*
 * Turns a grey image into the bytes of a camera frame in the mode's colour coding.
 * CalculerTailleTrame settles the frame's size, then EncoderTrame centres the image in it,
 * cropping what is too large and filling the rest with kFond.
 */
#include "dc1394sim/Encodage.h"

namespace dc1394sim
{

// A zero side in the mode takes the image's own.
void CalculerTailleTrame(const CMode& mode, const CImageGrise& image, unsigned& largeur, unsigned& hauteur)
{
  largeur = mode.largeur != 0 ? mode.largeur : image.largeur;
  hauteur = mode.hauteur != 0 ? mode.hauteur : image.hauteur;
}

std::vector<unsigned char> EncoderTrame(const CMode& mode, const CImageGrise& image)
{
  unsigned largeur = 0;
  unsigned hauteur = 0;
  CalculerTailleTrame(mode, image, largeur, hauteur);
  // Signed, as the image may be the larger. A 640 frame with a 320 image gives 160, so column 160
  // shows image column 0; an 800 image gives -80, so column 0 shows column 80.
  const long decalageU = (static_cast<long>(largeur) - static_cast<long>(image.largeur)) / 2;
  const long decalageV = (static_cast<long>(hauteur) - static_cast<long>(image.hauteur)) / 2;
  const size_t pixels = static_cast<size_t>(largeur) * hauteur;
  std::vector<unsigned char> trame(static_cast<size_t>(pixels * CompterOctetsParPixel(mode.codage)));
  for (unsigned v = 0; v < hauteur; ++v) {
    for (unsigned u = 0; u < largeur; ++u) {
      const long us = static_cast<long>(u) - decalageU;
      const long vs = static_cast<long>(v) - decalageV;
      const bool dedans =
        us >= 0 && vs >= 0 && us < static_cast<long>(image.largeur) && vs < static_cast<long>(image.hauteur);
      const unsigned char g = dedans ? image.pixels[static_cast<size_t>(vs) * image.largeur + us] : kFond;
      const size_t i = static_cast<size_t>(v) * largeur + u;
      switch (mode.codage) {
      case DC1394_COLOR_CODING_MONO8:
        trame[i] = g;
        break;
      case DC1394_COLOR_CODING_MONO16: // big-endian, the grey level in the high byte
        trame[2 * i] = g;
        trame[2 * i + 1] = 0;
        break;
      case DC1394_COLOR_CODING_YUV422:
        // 128 is zero chroma, which leaves the pixel grey.
        trame[2 * i] = 128; // U of even pixels, V of odd ones
        trame[2 * i + 1] = g;
        break;
      case DC1394_COLOR_CODING_RGB8:
        trame[3 * i] = trame[3 * i + 1] = trame[3 * i + 2] = g;
        break;
      default:
        break;
      }
    }
  }
  return trame;
}

} // namespace dc1394sim
