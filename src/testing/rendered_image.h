// For tests that look at a picture as a person would: tools of the system
// render it (rsvg-convert, pngtopnm), and the pixels of the binary PPM they
// make are read back and compared within a tolerance.
#ifndef SKYL_TESTING_RENDERED_IMAGE_H_
#define SKYL_TESTING_RENDERED_IMAGE_H_

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace skyl::testing {

// Whether the command tool is on the PATH.
inline bool HaveTool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct Pixel {
  int R, G, B;
};

struct Image {
  int width = 0, height = 0;
  std::string pixels;  // R, G and B of each pixel, row by row
  Pixel At(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return {static_cast<unsigned char>(pixels[at]), static_cast<unsigned char>(pixels[at + 1]),
            static_cast<unsigned char>(pixels[at + 2])};
  }
};

// A binary PPM (P6, maxval 255), as pngtopnm writes it.
inline Image ReadPpm(const std::string& bytes) {
  Image image;
  int maxval = 0;
  int consumed = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &image.width, &image.height, &maxval,
                  &consumed) != 3 ||
      maxval != 255) {
    ADD_FAILURE() << "not a P6 image";
    return {};
  }
  image.pixels = bytes.substr(static_cast<std::size_t>(consumed) + 1);
  EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height * 3);
  return image;
}

// Each channel within 12 of want's: what anti-aliasing and colour
// rounding leave of a flat fill.
inline ::testing::AssertionResult Near(const Pixel& got, const Pixel& want) {
  if (std::abs(got.R - want.R) <= 12 && std::abs(got.G - want.G) <= 12 &&
      std::abs(got.B - want.B) <= 12) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "rgb(" << got.R << "," << got.G << "," << got.B << ") is not near rgb(" << want.R << ","
         << want.G << "," << want.B << ")";
}

}  // namespace skyl::testing

#endif  // SKYL_TESTING_RENDERED_IMAGE_H_
