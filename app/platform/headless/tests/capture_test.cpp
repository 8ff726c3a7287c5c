// Tests of the headless screen capture.
#include "platform/headless/capture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "platform/headless/main_loop.h"

namespace vorn::app::platform {
namespace {

// The capture is bound to a headless main loop, so results reach callbacks only when that loop is
// run.
class FakeCaptureTest : public ::testing::Test {
 protected:
  std::shared_ptr<HeadlessMainLoop> loop = std::make_shared<HeadlessMainLoop>();
  HeadlessScreenCapture capture{loop};

  // Asks for one display, checks that nothing arrived before the loop turned, then runs the loop
  // until idle; if no result ever came, it returns the string "none", so a caller's
  // std::get<Image> fails loudly.
  ScreenCaptureBackend::ImageResult take(std::uint32_t display, PixelSize size) {
    std::optional<ScreenCaptureBackend::ImageResult> got;
    capture.captureDisplay(display, size, false, [&](ScreenCaptureBackend::ImageResult r) { got = std::move(r); });
    EXPECT_FALSE(got);
    loop->runUntilIdle();
    EXPECT_TRUE(got);
    return got ? *got : ScreenCaptureBackend::ImageResult(std::string("none"));
  }
};

// Unscripted displays get made-up pictures of the asked size, varying with both the display number
// and the pixel position.
TEST_F(FakeCaptureTest, MadeUpPicturesDifferByDisplayAndPosition) {
  const Image one = std::get<Image>(take(1, {300, 200}));
  const Image two = std::get<Image>(take(2, {300, 200}));
  ASSERT_EQ(one.width(), 300);
  EXPECT_EQ(one.height(), 200);
  EXPECT_NE(one.pixel(10, 10), two.pixel(10, 10));
  EXPECT_NE(one.pixel(10, 10), one.pixel(11, 10));
  EXPECT_NE(one.pixel(10, 10), one.pixel(10, 11));
  // The top byte is alpha, so 0xFF there means fully opaque.
  EXPECT_EQ(one.pixel(299, 199) >> 24, 0xFFu);  // opaque
}

TEST_F(FakeCaptureTest, ScriptedImagesFilesAndErrors) {
  vorn::file::TempDir dir("vorn_fake_capture");
  const auto png = dir.path() / "d.png";
  // Paints a 4 x 3 solid blue PNG with cairo so that display 3 can be backed by a real file.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 3);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(s, png.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);

  capture.setImageFile(3, png);
  // A path that does not exist yields an error string rather than an image (checked with display 4
  // below).
  capture.setImageFile(4, dir.path() / "missing.png");
  capture.setImage(5, Image::filled(2, 2, 0xFF00FF00));
  capture.failCapture(6, "asleep");

  const Image fromFile = std::get<Image>(take(3, {100, 100}));  // as it is, whatever the size asked
  EXPECT_EQ(fromFile.width(), 4);
  EXPECT_EQ(fromFile.height(), 3);
  // Opaque blue reads back as 0xFF0000FF, with alpha in the top byte and blue in the low one.
  EXPECT_EQ(fromFile.pixel(1, 1), 0xFF0000FFu);
  EXPECT_TRUE(std::holds_alternative<std::string>(take(4, {100, 100})));
  EXPECT_EQ(std::get<Image>(take(5, {100, 100})).pixel(1, 1), 0xFF00FF00u);
  EXPECT_EQ(std::get<std::string>(take(6, {100, 100})), "asleep");
  // Four requests, for displays 3 to 6; the failing and missing ones are counted too.
  EXPECT_EQ(capture.captureRequests().size(), 4u);
}

TEST_F(FakeCaptureTest, ListingAnswersAfterTheDelay) {
  capture.setDisplays({4, 2});
  capture.setDelay(1);
  std::optional<ScreenCaptureBackend::DisplaysResult> got;
  capture.shareableDisplays([&](ScreenCaptureBackend::DisplaysResult r) { got = std::move(r); });
  // With a one-second delay, 0.9 s is not enough, and the further 0.1 s reaches the deadline
  // exactly.
  loop->advance(0.9);
  EXPECT_FALSE(got);
  loop->advance(0.1);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::get<std::vector<std::uint32_t>>(*got), (std::vector<std::uint32_t>{4, 2}));
}

}  // namespace
}  // namespace vorn::app::platform
