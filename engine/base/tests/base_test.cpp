// Tests of the base library: UTF-8, white space, numbers, conversions, hashes, files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <vector>

#include "base/checked.h"
#include "base/file.h"
#include "base/hash.h"
#include "base/number.h"
#include "base/result.h"
#include "base/json_reader.h"
#include "base/temp_dir.h"
#include "base/text.h"
#include "base/utf8.h"

namespace vorn {
namespace {

TEST(Utf8, ValidAndInvalidSequences) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"abc", true},
      {"\xE4\xB8\xAD\xE6\x96\x87", true},   // 中文
      {"\xF0\x9F\x98\x80", true},           // U+1F600
      {"\xC0\xAF", false},                  // overlong '/'
      {"\xE0\x80\xAF", false},              // overlong
      {"\xED\xA0\x80", false},              // surrogate D800
      {"\xF4\x90\x80\x80", false},          // above U+10FFFF
      {"\xE4\xB8", false},                  // truncated
      {"\x80", false},                      // lone continuation
      {"\xFF", false},
      {std::string("a\0b", 3), true},       // NUL is a scalar
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::is_valid(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Utf8, RoundTripAndCounts) {
  const std::u32string s = U"a\u00FC\u4E2D\U0001F600";
  const std::string enc = utf8::from_u32(s);
  EXPECT_EQ(enc.size(), 1u + 2 + 3 + 4);
  EXPECT_EQ(utf8::to_u32(enc), s);
  EXPECT_EQ(utf8::count_scalars(enc), 4u);
  EXPECT_EQ(utf8::utf16_length(enc), 5u);
  EXPECT_EQ(utf8::encode(0xD800), "\xEF\xBF\xBD");
  EXPECT_FALSE(utf8::to_u32("\xE4").has_value());
}

TEST(Text, WhiteSpaceIsTheUnicodeProperty) {
  int n = 0;
  for (char32_t c = 0; c < 0x110000; ++c) n += text::is_white_space(c);
  EXPECT_EQ(n, 25);
  EXPECT_TRUE(text::is_white_space(0x3000));
  EXPECT_TRUE(text::is_white_space(0x85));
  EXPECT_FALSE(text::is_white_space(0x200B));  // zero width space is not White_Space
  EXPECT_FALSE(text::is_white_space(0xFEFF));
}

TEST(Text, TrimAndSplit) {
  EXPECT_EQ(text::trim("\u3000 a b\t\u00A0"), "a b");
  EXPECT_EQ(text::trim(" \xFF "), "\xFF");  // invalid bytes are kept
  EXPECT_EQ(text::trim("\xE3\x80"), "\xE3\x80");  // a truncated U+3000 is not space
  EXPECT_EQ(text::trim("   "), "");
  const auto parts = text::split_white_space("  a\u2003bc \n d ");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], "a");
  EXPECT_EQ(parts[1], "bc");
  EXPECT_EQ(parts[2], "d");
  const auto fields = text::split("a||b", '|');
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[1], "");
}

TEST(Text, LowerCasing) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"ABCXYZ", "abcxyz"},
      {"\u00DC", "\u00FC"},                     // Ü
      {"\u01D5\u01D7\u01D9\u01DB", "\u01D6\u01D8\u01DA\u01DC"},
      {"\u0130", "i\u0307"},                    // İ
      {"\u212A", "k"},                          // Kelvin sign
      {"\u0100\u01CD", "\u0101\u01CE"},         // Ā Ǎ
      {"\u00D7\u00DF", "\u00D7\u00DF"},         // × ß unchanged
      {"\u4E2D", "\u4E2D"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::to_lower(c.in), c.out) << c.in;
}

TEST(Number, StrictIntegers) {
  EXPECT_EQ(number::parse_u64("0"), 0u);
  EXPECT_EQ(number::parse_u64("18446744073709551615"), UINT64_MAX);
  EXPECT_FALSE(number::parse_u64("18446744073709551616"));
  for (const char* bad : {"", " 1", "1 ", "+1", "-1", "1a", "0x10", "1,0"})
    EXPECT_FALSE(number::parse_u64(bad)) << bad;
  EXPECT_EQ(number::parse_i64("-9223372036854775808"), INT64_MIN);
  EXPECT_FALSE(number::parse_i64("9223372036854775808"));
  EXPECT_EQ(number::parse_i64("+42"), 42);
  EXPECT_FALSE(number::parse_i64("-"));
  EXPECT_EQ(number::parse_unsigned<std::uint16_t>("65535"), 65535);
  EXPECT_FALSE(number::parse_unsigned<std::uint16_t>("65536"));
}

TEST(Number, StrictFloats) {
  struct Case {
    const char* in;
    std::optional<double> out;
  };
  const Case cases[] = {
      {"1", 1.0},     {"-2.5", -2.5}, {"+.5", 0.5},     {"3.", 3.0},        {"1e3", 1000.0},
      {"1E-2", 0.01}, {"1e-400", 0.0}, {"", {}},         {".", {}},          {"e5", {}},
      {"1e", {}},     {"inf", {}},    {"nan", {}},      {"infinity", {}},   {"0x1p3", {}},
      {" 1", {}},     {"1 ", {}},     {"1,5", {}},      {"1e400", {}},      {"--1", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(number::parse_f64(c.in), c.out) << c.in;
}

TEST(Checked, Conversions) {
  EXPECT_EQ(checked_cast<std::uint16_t>(65535), 65535);
  EXPECT_FALSE(checked_cast<std::uint16_t>(65536));
  EXPECT_FALSE(checked_cast<std::uint32_t>(-1));
  EXPECT_EQ(saturating_cast<std::int16_t>(100000), 32767);
  EXPECT_EQ(float_to_int<std::int32_t>(std::nan("")), 0);
  EXPECT_EQ(float_to_int<std::int32_t>(1e300), INT32_MAX);
  EXPECT_EQ(float_to_int<std::int32_t>(-1e300), INT32_MIN);
  EXPECT_EQ(float_to_int<std::uint64_t>(-5.0), 0u);
  EXPECT_EQ(float_to_int<std::int64_t>(9.3e18), INT64_MAX);
  EXPECT_EQ(round_to_int<std::int32_t>(-2.5), -3);
  EXPECT_EQ(round_to_int<std::int32_t>(2.5), 3);
  EXPECT_EQ(saturating_add<std::int16_t>(32000, 1000), 32767);
  EXPECT_EQ(saturating_add<std::int64_t>(INT64_MAX, 1), INT64_MAX);
  EXPECT_EQ(saturating_add<std::int64_t>(INT64_MIN, -1), INT64_MIN);
}

TEST(Hash, KnownValues) {
  EXPECT_EQ(hash::fnv1a32(std::string_view("")), 0x811C9DC5u);
  EXPECT_EQ(hash::fnv1a32(std::string_view("a")), 0xE40C292Cu);
  EXPECT_EQ(hash::fnv1a32(std::string_view("foobar")), 0xBF9CF968u);
  EXPECT_EQ(hash::crc32(std::string_view("123456789")), 0xCBF43926u);
  EXPECT_EQ(hash::crc32(std::string_view("")), 0u);
}

// Long buffers take a folding path: by every method this processor has,
// every length around its block sizes (16, 64 and 256 bytes, and where each
// fold starts), every alignment and a running value must give zlib's CRC
// exactly.
TEST(Hash, Crc32MatchesZlibAtEveryLengthAndOffset) {
  std::vector<std::uint8_t> data(5000);
  std::uint32_t state = 12345;
  for (auto& b : data) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 16);
  }
  auto reference = [&](std::uint32_t crc, std::span<const std::uint8_t> piece) {
    return static_cast<std::uint32_t>(::crc32(crc, piece.data(), static_cast<uInt>(piece.size())));
  };
  const std::size_t lengths[] = {0,    1,    15,   63,   64,   255,  256,  257,  271,  272,  319,  320,
                                 321,  1000, 1023, 1024, 1025, 1039, 1040, 1087, 1088, 1089, 1279, 1280,
                                 1281, 1343, 1344, 1359, 1360, 2047, 2048, 2303, 4096, 4977};
  for (const hash::Crc32Method method :
       {hash::Crc32Method::table, hash::Crc32Method::fold, hash::Crc32Method::wide_fold}) {
    if (!hash::crc32_method_available(method)) continue;
    SCOPED_TRACE(static_cast<int>(method));
    for (std::size_t n : lengths) {
      for (std::size_t from : {0u, 1u, 7u, 16u, 23u}) {
        const std::span<const std::uint8_t> piece(data.data() + from, n);
        EXPECT_EQ(hash::crc32_update_by(method, 0, piece), reference(0, piece)) << n << " at " << from;
        EXPECT_EQ(hash::crc32_update_by(method, 0xDEADBEEFu, piece), reference(0xDEADBEEFu, piece))
            << n << " at " << from;
      }
    }
    // All-ones and all-zero blocks, where a wrong multiplier would cancel out least.
    for (std::uint8_t fill : {std::uint8_t{0}, std::uint8_t{0xFF}}) {
      const std::vector<std::uint8_t> flat(4096, fill);
      EXPECT_EQ(hash::crc32_update_by(method, 0, flat), reference(0, flat));
    }
  }
  EXPECT_EQ(hash::crc32(data), reference(0, data));
}

TEST(Result, ValueAndError) {
  Result<int, std::string> ok = 3;
  Result<int, std::string> bad = make_err(std::string("boom"));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 3);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "boom");
  Result<std::string, std::string> same = make_err(std::string("e"));
  EXPECT_FALSE(same.ok());
}

// The directory lock: one holder at a time (two opens in one process
// exclude each other too), seen by a probe, gone with its holder, and no
// file left in the directory for it.
TEST(File, DirectoryLockHasOneHolderAndLeavesNoFile) {
  file::TempDir dir;
  {
    auto first = file::DirectoryLock::acquire(dir.path());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->held());
    auto second = file::DirectoryLock::acquire(dir.path());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), std::errc::resource_unavailable_try_again);
    auto probe = file::DirectoryLock::is_held(dir.path());
    ASSERT_TRUE(probe);
    EXPECT_TRUE(*probe);
    file::DirectoryLock moved = std::move(first).value();
    EXPECT_FALSE(file::DirectoryLock::acquire(dir.path()));
  }
  auto probe = file::DirectoryLock::is_held(dir.path());
  ASSERT_TRUE(probe);
  EXPECT_FALSE(*probe);
  EXPECT_TRUE(file::DirectoryLock::acquire(dir.path()));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_FALSE(file::DirectoryLock::acquire(dir.path() / "missing"));
}

// A listing finds every kind of entry by its exact name (a dangling link
// too, as exists does), misses names that are only prefixes or extensions of
// others, and reads a directory too large for one read to its end.
TEST(File, NamesPresentFindsEntriesOfEveryKind) {
  file::TempDir dir("vorn_base_test");
  ASSERT_TRUE(file::write_atomic(dir / "file", "x", false).ok());
  std::filesystem::create_directory(dir / "subdir");
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Enough long names that the listing takes several reads; the one looked
  // for comes last.
  for (int i = 0; i < 300; ++i)
    ASSERT_TRUE(file::write_atomic(dir / (std::string(60, 'n') + std::to_string(i)), "", false).ok());
  const std::string late = std::string(60, 'n') + "299";
  const std::string_view names[] = {"file", "subdir", "dangling", "fifo", "fil", "file.tmp", "missing", late, "."};
  const auto open_dir = [&] { return ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); };
  const int fd = open_dir();
  ASSERT_GE(fd, 0);
  auto found = file::names_present(fd, names);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, 0b110001111u);  // file, subdir, dangling, fifo, the late one and "."
  // The reading moved to the end: a second one finds nothing.
  auto again = file::names_present(fd, names);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0u);
  ::close(fd);
  EXPECT_FALSE(file::names_present(-1, names));
  const int not_dir = ::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(not_dir, 0);
  EXPECT_FALSE(file::names_present(not_dir, names));
  ::close(not_dir);
}

TEST(File, AtomicWriteAndRead) {
  const auto dir = std::filesystem::temp_directory_path() / ("vorn_base_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "f.bin";
  ASSERT_TRUE(file::write_atomic(path, std::string_view("one\0two", 7), true).ok());
  auto r = file::read_file(path);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, std::string("one\0two", 7));
  EXPECT_FALSE(std::filesystem::exists(dir / "f.bin.tmp"));
  // A write into a missing directory fails and leaves nothing behind.
  EXPECT_FALSE(file::write_atomic(dir / "missing" / "x", "data", false).ok());
  EXPECT_FALSE(file::read_file(dir / "nope").ok());
  std::filesystem::remove_all(dir);
}

// Only a regular file within the bound is read, and at once: a FIFO
// (which a plain open would wait on for a writer), a device, a file past
// the bound (by its size, before reading) are refused; with links refused,
// a link is not followed even to a good file.
TEST(File, ReadRefusesWhatIsNoRegularFileWithinItsBound) {
  file::TempDir dir("vorn_base_test");
  ASSERT_TRUE(file::write_atomic(dir / "good", "0123456789", false).ok());
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((dir / "good").c_str(), (dir / "link").c_str()), 0);
  {
    const int fd = ::open((dir / "huge").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);  // sparse: no space taken
    ::close(fd);
  }
  const struct Case {
    std::filesystem::path path;
    std::uint64_t bound;
    file::Links links;
    std::error_code expected;
  } cases[] = {
      {dir / "fifo", 100, file::Links::follow, file::FileError::not_regular},
      {"/dev/zero", 100, file::Links::follow, file::FileError::not_regular},
      {dir / "huge", file::kDefaultReadLimit, file::Links::follow, file::FileError::too_large},
      {dir / "good", 9, file::Links::follow, file::FileError::too_large},
      {dir / "link", 100, file::Links::refuse, std::make_error_code(std::errc::too_many_symbolic_link_levels)},
      {dir.path(), 100, file::Links::follow, std::make_error_code(std::errc::is_a_directory)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto r = file::read_file(c.path, c.bound, c.links);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.expected) << r.error().message();
  }
  EXPECT_EQ(file::read_file(dir / "good", 10).value(), "0123456789");
  EXPECT_EQ(file::read_file(dir / "link", 10, file::Links::follow).value(), "0123456789");
  EXPECT_EQ(file::read_file(dir / "good", 10, file::Links::refuse).value(), "0123456789");
}

// The temporary file is created exclusively: a link planted in its place is
// removed, never written through, and a leftover file goes too.
TEST(File, AtomicWriteNeverWritesThroughAPlantedTemporary) {
  file::TempDir dir("vorn_base_test");
  ASSERT_TRUE(file::write_atomic(dir / "victim", "keep", false).ok());
  ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "f.tmp").c_str()), 0);
  ASSERT_TRUE(file::write_atomic(dir / "f", "new", false).ok());
  EXPECT_EQ(file::read_file(dir / "victim").value(), "keep");
  EXPECT_EQ(file::read_file(dir / "f").value(), "new");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "f.tmp")));
  // A link in the target's place is replaced itself.
  ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "g").c_str()), 0);
  ASSERT_TRUE(file::write_atomic(dir / "g", "other", false).ok());
  EXPECT_EQ(file::read_file(dir / "victim").value(), "keep");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "g")));
  // Writing for append refuses a FIFO without waiting for a reader.
  ASSERT_EQ(::mkfifo((dir / "log").c_str(), 0600), 0);
  const auto opened = file::open_regular_for_writing(dir / "log", O_CREAT | O_APPEND);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), file::FileError::not_regular);
}

// Some file systems refuse to sync a directory: the durable write still
// succeeds, since its data was synced and renamed into place.
TEST(File, DurableWriteSurvivesARefusedDirectorySync) {
  static int refusals = 0;
  const file::DirectorySync previous =
      file::set_directory_sync([](const std::filesystem::path&) -> Status<std::error_code> {
        ++refusals;
        return make_err(std::make_error_code(std::errc::invalid_argument));
      });
  file::TempDir dir("vorn_base_test");
  const auto written = file::write_atomic(dir / "f", "data", /*durable=*/true);
  file::set_directory_sync(previous);
  EXPECT_TRUE(written.ok()) << written.error().message();
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(file::read_file(dir / "f").value(), "data");
  EXPECT_FALSE(std::filesystem::exists(dir / "f.tmp"));
}

// The written file gets the usual 0666 less the umask, like any file the
// user's programs create.
TEST(File, AtomicWriteLeavesPermissionsToTheUmask) {
  file::TempDir dir("vorn_base_test");
  for (const mode_t mask : {mode_t{0}, mode_t{002}, mode_t{077}}) {
    const mode_t old = ::umask(mask);
    const auto written = file::write_atomic(dir / "f", "data", /*durable=*/false);
    ::umask(old);
    ASSERT_TRUE(written.ok()) << written.error().message();
    struct stat st {};
    ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
  }
}

}  // namespace
// The strict reader's rules, as a document reader sees them.
TEST(JsonReader, DocumentsUnderTheStrictRules) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {R"({"a":[1,{"b":null}]})", true},
      {"\xEF\xBB\xBF{}", true},                     // one leading byte-order mark
      {" \xEF\xBB\xBF{}", false},                   // anywhere else it is text
      {R"({"a":1,"a":1})", false},                   // a key twice in one object
      {R"({"a":{"b":1},"c":{"b":1}})", true},        // the same key in two objects
      {std::string("{}\0", 3), false},               // NUL after the value
      {std::string("{\"a\":\"\0\"}", 8), false},  // NUL in a string
      {"{\"a\":\"\xff\"}", false},                   // invalid UTF-8
      {"{} x", false},
      {"{/* no */}", false},
      {"", false},
      {std::string(64, '[') + std::string(64, ']'), true},
      {std::string(65, '[') + std::string(65, ']'), false},
  };
  for (const auto& c : cases) {
    auto doc = json_reader::read_document(c.text);
    EXPECT_EQ(doc.ok(), c.ok) << c.text;
    if (!doc.ok()) {
      EXPECT_FALSE(doc.error().message.empty()) << c.text;
    }
  }
  auto dup = json_reader::read_document(R"({"k":1,"k":2})");
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(dup.error().message, "duplicate key `k`");
}

}  // namespace vorn
