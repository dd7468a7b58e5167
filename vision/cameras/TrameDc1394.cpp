/*
 * Fills a grey image from a captured frame, choosing a plain copy or a ViSP conversion by the
 * frame's colour coding; a null frame or a coding without a case ends in an exception.
 */
#include "TrameDc1394.h"

#include <cstring>

#include <visp3/core/vpImageConvert.h>
#include <visp3/core/vpFrameGrabberException.h>

void ConvertirTrameEnGris(const dc1394video_frame_t* trame, vpImage<unsigned char>& I)
{
  if (trame == nullptr) {
    throw vpFrameGrabberException(vpFrameGrabberException::otherError, "No frame captured");
  }
  const unsigned int largeur = trame->size[0];
  const unsigned int hauteur = trame->size[1];
  // Counts pixels, not bytes: 640 by 480 gives 307200, for which a 16-bit source holds 614400
  // bytes.
  const unsigned int taille = largeur * hauteur;
  I.resize(hauteur, largeur);
  unsigned char* source = trame->image;
  switch (trame->color_coding) {
  case DC1394_COLOR_CODING_MONO8:
  case DC1394_COLOR_CODING_RAW8:
    std::memcpy(I.bitmap, source, taille);
    break;
  case DC1394_COLOR_CODING_MONO16:
  case DC1394_COLOR_CODING_RAW16:
    vpImageConvert::MONO16ToGrey(source, I.bitmap, taille);
    break;
  case DC1394_COLOR_CODING_YUV411:
    vpImageConvert::YUV411ToGrey(source, I.bitmap, taille);
    break;
  case DC1394_COLOR_CODING_YUV422:
    vpImageConvert::YUV422ToGrey(source, I.bitmap, taille);
    break;
  case DC1394_COLOR_CODING_YUV444:
    vpImageConvert::YUV444ToGrey(source, I.bitmap, taille);
    break;
  case DC1394_COLOR_CODING_RGB8:
    vpImageConvert::RGBToGrey(source, I.bitmap, taille);
    break;
  default:
    throw vpFrameGrabberException(vpFrameGrabberException::otherError,
                                  "No grey conversion for the camera's colour coding");
  }
}
