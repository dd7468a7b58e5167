// Frames captured by libdc1394, turned into grey-level images.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <visp3/core/vpFrameGrabberException.h>

#include "TrameDc1394.h"

namespace
{
// Wraps a test's bytes in a zero-initialised frame without copying them, so the vector must
// outlive the frame; the tests convert such frames, or a null one, and check the image or the
// exception.
dc1394video_frame_t Trame(dc1394color_coding_t codage, std::vector<unsigned char>& octets, unsigned int largeur,
                          unsigned int hauteur)
{
  dc1394video_frame_t trame{};
  trame.image = octets.data();
  trame.size[0] = largeur;
  trame.size[1] = hauteur;
  trame.color_coding = codage;
  trame.image_bytes = static_cast<uint32_t>(octets.size());
  return trame;
}

TEST(TrameDc1394, UneCaptureEchoueeEstUneExceptionPasUnPlantage)
{
  vpImage<unsigned char> I;
  EXPECT_THROW(ConvertirTrameEnGris(nullptr, I), vpFrameGrabberException);
}

TEST(TrameDc1394, UneTrameMonochromeEstCopieeASaTaille)
{
  std::vector<unsigned char> octets = {0, 10, 20, 30, 40, 50};
  const dc1394video_frame_t trame = Trame(DC1394_COLOR_CODING_MONO8, octets, 3, 2);
  // Starting at another size shows that the conversion resizes its output.
  vpImage<unsigned char> I(7, 7, 99);
  ConvertirTrameEnGris(&trame, I);
  ASSERT_EQ(I.getWidth(), 3u);
  ASSERT_EQ(I.getHeight(), 2u);
  EXPECT_EQ(I[0][1], 10);
  // Rows are packed: row 1, column 2 is byte 1 * 3 + 2 = 5, which holds 50.
  EXPECT_EQ(I[1][2], 50);
}

TEST(TrameDc1394, UneTrameCouleurEstConvertieEnGris)
{
  // Two RGB pixels: white and black.
  std::vector<unsigned char> octets = {255, 255, 255, 0, 0, 0};
  const dc1394video_frame_t trame = Trame(DC1394_COLOR_CODING_RGB8, octets, 2, 1);
  vpImage<unsigned char> I;
  ConvertirTrameEnGris(&trame, I);
  ASSERT_EQ(I.getSize(), 2u);
  // One level of slack tolerates rounding in the grey conversion.
  EXPECT_GE(I[0][0], 254);
  EXPECT_EQ(I[0][1], 0);
}

TEST(TrameDc1394, UnCodageCouleurSansConversionEnGrisEstRefuse)
{
  // Two pixels of three 16-bit channels take 2 * 3 * 2 = 12 bytes.
  std::vector<unsigned char> octets(12, 0);
  const dc1394video_frame_t trame = Trame(DC1394_COLOR_CODING_RGB16, octets, 2, 1);
  vpImage<unsigned char> I;
  EXPECT_THROW(ConvertirTrameEnGris(&trame, I), vpFrameGrabberException);
}
} // namespace
