// Tests of the POSIX paths, clock, process and directory bundle.
#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "base/temp_dir.h"
#include "platform/files.h"
#include "platform/notification_center.h"
#include "platform/posix/bundle.h"
#include "platform/posix/clock.h"
#include "platform/posix/paths.h"
#include "platform/posix/platform.h"
#include "platform/posix/process.h"

namespace vorn::app::platform {
namespace {

// The environment is injected, so the process's own variables are neither read nor changed.
TEST(PosixPaths, FollowsTheXdgRules) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string data, home, tmp;
  };
  const Case cases[] = {
      {{{"HOME", "/home/u"}}, "/home/u/.local/share", "/home/u", "/tmp"},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}, {"TMPDIR", "/scratch"}}, "/data", "/home/u", "/scratch"},
      // Relative or empty values are ignored.
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "rel/data"}, {"TMPDIR", ""}}, "/home/u/.local/share", "/home/u", "/tmp"},
  };
  for (const auto& c : cases) {
    // A new PosixPaths is made for each case; the lambda reads that case's map.
    PosixPaths paths([&](std::string_view name) -> std::optional<std::string> {
      auto it = c.env.find(std::string(name));
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    });
    EXPECT_EQ(paths.userDataDirectory(), c.data);
    EXPECT_EQ(paths.homeDirectory(), c.home);
    EXPECT_EQ(paths.temporaryDirectory(), c.tmp);
  }
  // Without HOME the password database answers.
  PosixPaths noHome([](std::string_view) { return std::optional<std::string>(); });
  // Only non-empty and absolute are checked, since the entry differs between machines and the "/"
  // fallback also passes.
  EXPECT_FALSE(noHome.homeDirectory().empty());
  EXPECT_TRUE(noHome.homeDirectory().is_absolute());
}

TEST(PosixClock, LocalTimeFollowsTheTimeZone) {
  // TZ is saved here and restored at the end, so later tests see the original zone.
  const char* old = ::getenv("TZ");
  const std::string saved = old ? old : "";
  ::setenv("TZ", "XYZ-8", 1);  // eight hours east of UTC, no daylight saving
  ::tzset();
  PosixClock clock;
  EXPECT_EQ(clock.utcOffsetSeconds(), 8 * 3600);
  // The two readings bracket localDateTime(), and the day and hour may match either one, since an
  // hour boundary can pass between the calls.
  const std::int64_t before = clock.millisecondsSince1970();
  const LocalDateTime t = clock.localDateTime();
  const std::int64_t after = clock.millisecondsSince1970();
  EXPECT_EQ(t.utcOffsetSeconds, 8 * 3600);
  const LocalDateTime lo = localDateTimeAt(before, 8 * 3600);
  const LocalDateTime hi = localDateTimeAt(after, 8 * 3600);
  EXPECT_TRUE(t.day == lo.day || t.day == hi.day);
  EXPECT_TRUE(t.hour == lo.hour || t.hour == hi.hour);
  EXPECT_GT(before, INT64_C(1704067200000));
  if (old) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(PosixProcess, KeepsTheCommandLine) {
  const char* argv[] = {"vorn-input", "--register-input-source", nullptr};
  // argc is 2, so the trailing nullptr is not taken as an argument.
  PosixProcess p(2, argv);
  EXPECT_EQ(p.arguments(), (std::vector<std::string>{"vorn-input", "--register-input-source"}));
  ::setenv("VORN_PROCESS_TEST", "", 1);
  // A variable that is set but empty yields "", not nullopt.
  EXPECT_EQ(p.environmentValue("VORN_PROCESS_TEST"), "");
  ::unsetenv("VORN_PROCESS_TEST");
  EXPECT_FALSE(p.environmentValue("VORN_PROCESS_TEST"));
}

TEST(DirectoryBundle, FindsRegularResourceFilesOnly) {
  vorn::file::TempDir dir("vorn_bundle");
  std::ofstream(dir / "system.vdict") << "x";
  // A folder with a resource's name must not count as a resource.
  std::filesystem::create_directory(dir / "folder.vdict");
  DirectoryBundle bundle("org.vorn.inputmethod", dir.path(), {{"InputMethodConnectionName", std::string("C")}});
  EXPECT_EQ(bundle.identifier(), "org.vorn.inputmethod");
  EXPECT_EQ(bundle.resourcePath("system", "vdict"), dir / "system.vdict");
  EXPECT_FALSE(bundle.resourcePath("missing", "vdict"));
  EXPECT_FALSE(bundle.resourcePath("folder", "vdict"));
  // A name with "../" is refused, so a lookup cannot leave the bundle's folder.
  EXPECT_FALSE(bundle.resourcePath("../system", "vdict"));
  EXPECT_EQ(bundle.infoString("InputMethodConnectionName"), "C");
  EXPECT_FALSE(bundle.infoValue("Other"));
}

TEST(PosixPlatform, FillsTheSlotsItOwns) {
  const char* argv[] = {"vorn-input"};
  // While the scope lasts, the free accessors used below reach the services that makePosixPlatform
  // made.
  ScopedPlatform scope(makePosixPlatform(1, argv));
  EXPECT_EQ(process().arguments(), std::vector<std::string>{"vorn-input"});
  EXPECT_FALSE(files().exists("/nonexistent/vorn"));
  EXPECT_GT(clock().millisecondsSince1970(), 0);
  EXPECT_TRUE(paths().userDataDirectory().is_absolute());
  int heard = 0;
  // One post reaches the one observer once.
  auto token = notificationCenter().addObserver("N", [&](const std::string&) { ++heard; });
  notificationCenter().post("N");
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(installed().dynamicLoader);
  // The loader is filled; the main loop, the application and the bundle stay empty for the desktop
  // layer.
  EXPECT_FALSE(installed().mainLoop);
  EXPECT_FALSE(installed().application);
  EXPECT_FALSE(installed().bundle);
}

}  // namespace
}  // namespace vorn::app::platform
