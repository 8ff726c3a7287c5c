// Tests of the whole headless platform in one piece.
#include "platform/headless/platform.h"

#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/overlay_ui.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace vorn::app::platform {
namespace {

TEST(HeadlessPlatform, InstallsForTheScopeAndRestoresWhatWasThere) {
  vorn::file::TempDir dir("vorn_headless");
  auto outer = std::make_shared<RecordingNotificationCenter>();
  // A center installed before the scope is put back after it; mainLoop was empty before, so it is
  // empty again after.
  installed().notificationCenter = outer;
  {
    ScopedHeadlessPlatform p(dir.path());
    EXPECT_EQ(&notificationCenter(), p.notificationCenter.get());
    EXPECT_EQ(&mainLoop(), p.mainLoop.get());
    EXPECT_EQ(&hotKeyBackend(), p.hotKeyBackend.get());
    EXPECT_EQ(&screenCaptureBackend(), p.screenCaptureBackend.get());
    EXPECT_EQ(&windowListBackend(), p.windowListBackend.get());
    EXPECT_EQ(&overlayUi(), p.overlayUi.get());
    EXPECT_EQ(&windowHost(), p.windowHost.get());
    // The one screen carries the display number the capture lists.
    EXPECT_EQ(screenList().screens().at(0).screenNumber, PropertyValue(std::int64_t{1}));
    EXPECT_EQ(paths().userDataDirectory(), dir.path() / "home" / ".local" / "share");

    // Files are real.
    const auto f = dir.path() / "a.txt";
    // Files are backed by the real disk below the temporary root; a false result from
    // writeFileAtomically means the write succeeded.
    ASSERT_FALSE(files().writeFileAtomically(f, "abc"));
    EXPECT_EQ(files().read(f), "abc");

    // An empty value differs from an unset one; HOME is absent because the headless environment
    // starts empty.
    p.process->setEnvironmentValue("XCTestConfigurationFilePath", "");
    EXPECT_EQ(process().environmentValue("XCTestConfigurationFilePath"), "");
    EXPECT_FALSE(process().environmentValue("HOME"));
    process().writeStandardError("warn: one\n");
    process().writeStandardError("two");
    EXPECT_EQ(p.process->standardError(), "warn: one\ntwo");

    p.bundle->setInfoValue("InputMethodConnectionName", std::int64_t{3});
    // infoString answers only for string values, so the int64 value gives nullopt.
    EXPECT_FALSE(bundle().infoString("InputMethodConnectionName"));
    p.bundle->setInfoValue("InputMethodConnectionName", std::string("Vorn_Connection"));
    EXPECT_EQ(bundle().infoString("InputMethodConnectionName"), "Vorn_Connection");
    p.bundle->setResource("system", "vdict", "/x/system.vdict");
    EXPECT_EQ(bundle().resourcePath("system", "vdict"), std::filesystem::path("/x/system.vdict"));
    // An empty extension does not match the resource added under "vdict".
    EXPECT_FALSE(bundle().resourcePath("system", ""));

    p.clock->setUtcOffsetSeconds(-5 * 3600);
    // The local date and time come from kDefaultStart shifted by the UTC offset.
    EXPECT_EQ(clock().localDateTime(), localDateTimeAt(HeadlessClock::kDefaultStart, -5 * 3600));
  }
  EXPECT_EQ(installed().notificationCenter, outer);
  EXPECT_FALSE(installed().mainLoop);
  // reset clears every installed service.
  reset();
  EXPECT_FALSE(installed().notificationCenter);
}

// With nothing installed, calling files() stops the process with a message naming the service.
TEST(HeadlessPlatform, MissingServiceStopsTheProcessWithItsName) {
  reset();
  EXPECT_DEATH(files(), "no platform service installed for files");
}

}  // namespace
}  // namespace vorn::app::platform
