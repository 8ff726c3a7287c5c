// Tests of the engine core: creation from its files, shared settings, rejected candidates and its locks.
#include "test_support/temp_dir.h"
#include "core/engine_core.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/file.h"
#include "base/guarded_map.h"
#include "dict/builder.h"
#include "dict/log_format.h"
#include "dict/snapshot_format.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "dict/user_lexicon_files.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::TempDir;


std::vector<SyllableId> syl(std::string_view pinyin) { return user_lexicon::parse_syllable_key(pinyin); }

void write_file(const fs::path& path, std::string_view bytes) {
  ASSERT_TRUE(file::write_atomic(path, bytes, /*durable=*/false).ok()) << path;
}

std::string read_file(const fs::path& path) {
  auto r = file::read_file(path);
  return r ? std::move(*r) : std::string("<unreadable>");
}

// A small dictionary: four words and two word pairs.
std::vector<std::uint8_t> small_dict_bytes(BuildReport* report = nullptr) {
  DictBuilder b;
  b.entries = {{"你好", syl("ni hao"), 500.0},
               {"中国", syl("zhong guo"), 400.0},
               {"你", syl("ni"), 300.0},
               {"好", syl("hao"), 200.0}};
  b.bigrams = {{"你好", "中国", 120.0}, {"中国", "你好", -40.0}};
  auto r = std::move(b).build_bytes(report);
  if (!r) std::abort();
  return std::move(r).value();
}

std::shared_ptr<const SystemDict> small_dict() {
  auto r = SystemDict::from_bytes(small_dict_bytes());
  if (!r) std::abort();
  return std::make_shared<const SystemDict>(std::move(r).value());
}

std::string wal_record(std::uint64_t seq, WalOp op) {
  auto r = user_lexicon::encode_wal_record(WalRecord{seq, std::move(op)});
  if (!r) std::abort();
  return *r;
}

// Every file under `dir` with its bytes and modification time.
struct FileState {
  std::string bytes;
  fs::file_time_type mtime;
  bool is_dir = false;
  bool operator==(const FileState&) const = default;
};
std::map<std::string, FileState> tree_state(const fs::path& dir) {
  std::map<std::string, FileState> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    FileState s;
    s.mtime = e.last_write_time();
    s.is_dir = e.is_directory();
    if (!s.is_dir) s.bytes = read_file(e.path());
    out[fs::relative(e.path(), dir).string()] = std::move(s);
  }
  return out;
}

class EngineCoreCreate : public ::testing::Test {
 protected:
  void SetUp() override {
    dict_path_ = tmp_.path() / "system.vdict";
    const auto bytes = small_dict_bytes(&report_);
    write_file(dict_path_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    user_dir_ = tmp_.path() / "user";
  }

  Result<std::shared_ptr<VornEngineCore>, DictError> create(const fs::path& user_dir) const {
    return VornEngineCore::create(dict_path_.string(), user_dir.string());
  }
  std::shared_ptr<VornEngineCore> create_ok(const fs::path& user_dir) const {
    auto r = create(user_dir);
    if (!r) {
      ADD_FAILURE() << "creation failed: " << r.error().message();
      return nullptr;
    }
    return std::move(r).value();
  }
  void make_user_dir() const { fs::create_directories(user_dir_); }
  fs::path user_file(std::string_view name) const { return user_dir_ / name; }

  TempDir tmp_;
  BuildReport report_;
  fs::path dict_path_;
  fs::path user_dir_;
};

TEST_F(EngineCoreCreate, MissingUserDirectoryIsCreatedWithParentsAndAFreshEngineCountsOnlyTheDictionary) {
  const fs::path deep = tmp_.path() / "a" / "b" / "c";
  auto core = create_ok(deep);
  ASSERT_TRUE(core);
  EXPECT_TRUE(fs::is_directory(deep));
  // Creation writes nothing into the user directory.
  EXPECT_TRUE(fs::is_empty(deep));
  ASSERT_EQ(report_.entries, 4u);
  ASSERT_EQ(report_.bigrams, 2u);
  EXPECT_EQ(core->stats(), (EngineStats{4, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(core->config_copy(), EngineConfig{});
  EXPECT_EQ(core->system_dict().lookup_exact(syl("ni hao"), 4).size(), 1u);
}

TEST_F(EngineCoreCreate, FreshStatisticsCountTheCustomPhrasesReadAtCreation) {
  make_user_dir();
  write_file(user_file("custom_phrases.tsv"), "NH\t你好\t2\nab\tAB\n# a comment\nbad-row-without-text\n");
  auto core = create_ok(user_dir_);
  ASSERT_TRUE(core);
  EXPECT_EQ(core->stats(), (EngineStats{4, 2, 0, 0, 0, 0, 2}));
  // The code is stored lower-cased, as the parser makes it.
  const auto phrases = core->with_lexicon_read([](const UserLexicon& lex) { return lex.all_custom_phrases(); });
  EXPECT_EQ(phrases, (std::vector<CustomPhrase>{{"ab", "AB", 1}, {"nh", "你好", 2}}));
}

TEST_F(EngineCoreCreate, UnreadableCustomPhrasesGiveNone) {
  struct Case {
    const char* name;
    bool as_directory;
    std::string content;
  };
  const Case cases[] = {
      {"not UTF-8", false, "nh\t你好\n\xff\xfe\tx\n"},
      {"a directory", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(user_dir_);
    make_user_dir();
    if (c.as_directory)
      fs::create_directory(user_file("custom_phrases.tsv"));
    else
      write_file(user_file("custom_phrases.tsv"), c.content);
    auto core = create_ok(user_dir_);
    ASSERT_TRUE(core);
    EXPECT_EQ(core->stats().custom_phrases, 0u);
  }
}

TEST_F(EngineCoreCreate, SettingsFileThatCannotBeReadGivesDefaults) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nullopt: a directory of that name
    std::uint64_t page_size;
  };
  const Case cases[] = {
      {"broken JSON", "{"s, 7},
      {"empty file", ""s, 7},
      {"wrong type", R"({"page_size":"nine"})"s, 7},
      {"not UTF-8", "{\"ascii_default_apps\":[\"\xff\"]}"s, 7},
      {"a directory", std::nullopt, 7},
      {"valid, with a key the engine does not know", R"({"page_size":9,"candidate_theme":"dark"})"s, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(user_dir_);
    make_user_dir();
    if (c.content)
      write_file(user_file("config.json"), *c.content);
    else
      fs::create_directory(user_file("config.json"));
    auto core = create_ok(user_dir_);
    ASSERT_TRUE(core);
    EngineConfig expected;
    expected.page_size = c.page_size;
    EXPECT_EQ(core->config_copy(), expected);
  }
}

// Settings and phrase files of the wrong kind give the defaults and no
// phrases, at once: a FIFO (which would make a plain open wait for a
// writer), a device, a link (not followed, even to a good file), and a file
// past its bound (which would be read into memory whole).
TEST_F(EngineCoreCreate, SettingsAndPhraseFilesOfTheWrongKindGiveDefaultsWithoutWaiting) {
  const fs::path good = tmp_.path() / "good";
  const struct Kind {
    const char* name;
    std::function<bool(const fs::path&, std::uint64_t bound)> make;
  } kinds[] = {
      {"a FIFO", [](const fs::path& p, std::uint64_t) { return ::mkfifo(p.c_str(), 0600) == 0; }},
      {"a character device", [](const fs::path& p, std::uint64_t) {
         return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
       }},
      {"a link to /dev/zero", [](const fs::path& p, std::uint64_t) { return ::symlink("/dev/zero", p.c_str()) == 0; }},
      {"a link to a good file", [&](const fs::path& p, std::uint64_t) { return ::symlink(good.c_str(), p.c_str()) == 0; }},
      {"a file past its bound", [](const fs::path& p, std::uint64_t bound) {
         std::string text(bound + 1, ' ');
         text.replace(0, 16, "{\"page_size\":9}\n");
         write_file(p, text);
         return true;
       }},
      {"a sparse file of 3 GiB", [](const fs::path& p, std::uint64_t) {
         const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
         const bool ok = fd >= 0 && ::ftruncate(fd, off_t{3} << 30) == 0;
         if (fd >= 0) ::close(fd);
         return ok;
       }},
  };
  const struct File {
    std::string_view name;
    std::uint64_t bound;
    std::string good_text;
  } files[] = {
      {engine_core::kConfigFile, engine_core::kMaxConfigBytes, R"({"page_size":9})"},
      {engine_core::kCustomPhrasesFile, engine_core::kMaxCustomPhrasesBytes, "nh\t你好\n"},
  };
  for (const File& f : files) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(f.name) + " as " + kind.name);
      fs::remove_all(user_dir_);
      make_user_dir();
      write_file(good, f.good_text);
      const fs::path path = user_file(f.name);
      if (!kind.make(path, f.bound)) {
        std::cout << "skipped: cannot make " << kind.name << "\n";
        continue;
      }
      auto pending = std::async(std::launch::async, [this] { return create(user_dir_); });
      if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        pending.wait();
        ADD_FAILURE() << "creation waited";
        continue;
      }
      auto core = pending.get();
      ASSERT_TRUE(core) << core.error().message();
      EXPECT_EQ((*core)->config_copy(), EngineConfig());
      EXPECT_EQ((*core)->stats().custom_phrases, 0u);
      EXPECT_EQ(read_file(good), f.good_text);
    }
  }
}

TEST_F(EngineCoreCreate, OnlyALiveLogIsReplayedIntoAnEmptyLexicon) {
  make_user_dir();
  {
    UserLexicon writer;
    writer.set_base_dir(user_dir_);
    writer.record_commit("你好", syl("ni hao"), "", 1000);
    writer.record_commit("中国", syl("zhong guo"), "你好", 2000);
    writer.suppress_word("好");
  }
  ASSERT_FALSE(fs::exists(user_file("user_lexicon.vusr")));
  const auto before = tree_state(user_dir_);

  auto core = create_ok(user_dir_);
  ASSERT_TRUE(core);
  EXPECT_EQ(core->stats(), (EngineStats{4, 2, 2, 2, 1, 1, 0}));
  core->with_lexicon_read([&](const UserLexicon& lex) {
    const auto words = lex.lookup_exact(syl("ni hao"), 3000);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].word, "你好");
    EXPECT_GT(lex.bigram_bonus("你好", "中国", 3000), 0);
    EXPECT_EQ(lex.last_seq(), 4u);  // two words, one pair, one suppression
    EXPECT_EQ(lex.wal_bytes(), fs::file_size(user_file("user_lexicon.wal")));
  });
  EXPECT_EQ(tree_state(user_dir_), before);
}

// The snapshot, then the compaction log above the snapshot's sequence, then
// the live log above the larger of that and the compaction log's last record.
TEST_F(EngineCoreCreate, SnapshotThenCompactionLogThenLiveLogWithSequenceFilters) {
  make_user_dir();
  UserSnapshot snap;
  snap.words = {{"你好", "ni hao", 2, 1000, 0}};
  snap.last_op_seq = 2;
  ASSERT_TRUE(user_lexicon::write_snapshot_atomic(user_dir_, snap));
  // Records 1 and 2 are in the snapshot; record 3 is not.
  write_file(user_file("user_lexicon.wal.compact"),
             wal_record(1, wal_op::CommitWord{"你好", "ni hao", 500}) +
                 wal_record(2, wal_op::CommitWord{"你好", "ni hao", 1000}) +
                 wal_record(3, wal_op::CommitWord{"中国", "zhong guo", 3000}));
  // Record 3 again (written before the rotation) and two new ones, then a
  // torn record, which ends the replay without failing it.
  const std::string torn = wal_record(6, wal_op::CommitEnglish{"World", 6000});
  const std::string live = wal_record(3, wal_op::CommitWord{"中国", "zhong guo", 3000}) +
                           wal_record(4, wal_op::CommitWord{"中国", "zhong guo", 4000}) +
                           wal_record(5, wal_op::CommitEnglish{"Hello", 5000}) + torn.substr(0, torn.size() - 1);
  write_file(user_file("user_lexicon.wal"), live);

  auto core = create_ok(user_dir_);
  ASSERT_TRUE(core);
  core->with_lexicon_read([&](const UserLexicon& lex) {
    const auto nihao = lex.word_entry("你好", "ni hao");
    ASSERT_TRUE(nihao);
    EXPECT_EQ(nihao->count, 2u);
    const auto zhongguo = lex.word_entry("中国", "zhong guo");
    ASSERT_TRUE(zhongguo);
    EXPECT_EQ(zhongguo->count, 2u);
    EXPECT_EQ(zhongguo->last_ts_ms, 4000u);
    EXPECT_TRUE(lex.english_entry("hello"));
    EXPECT_FALSE(lex.english_entry("world"));
    EXPECT_EQ(lex.snapshot_seq(), 2u);
    EXPECT_EQ(lex.last_seq(), 5u);
    EXPECT_EQ(lex.pending_ops(), 3u);  // records 3 (compaction log), 4 and 5
    EXPECT_EQ(lex.wal_bytes(), live.size());
  });
  EXPECT_EQ(core->stats().user_commits, 5u);  // 2 from the snapshot, 3 replayed
}

TEST_F(EngineCoreCreate, LeftoverTemporarySnapshotIsDeletedEvenWhenNothingElseExists) {
  make_user_dir();
  write_file(user_file("user_lexicon.vusr.tmp"), "half a snapshot");
  auto core = create_ok(user_dir_);
  ASSERT_TRUE(core);
  EXPECT_TRUE(fs::is_empty(user_dir_));
}

TEST_F(EngineCoreCreate, DamagedLexiconFilesFailCreationAndChangeNoFile) {
  UserSnapshot snap;
  snap.words = {{"你好", "ni hao", 3, 1000, 0}};
  snap.last_op_seq = 1;
  auto encoded = user_lexicon::encode_snapshot(snap);
  ASSERT_TRUE(encoded);
  const std::string good = *encoded;

  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    DictError::Kind kind;
  };
  const Case cases[] = {
      {"snapshot with a bad checksum",
       [&](const fs::path& dir) {
         std::string bad = good;
         bad[bad.size() - 3] ^= 0x01;
         write_file(dir / "user_lexicon.vusr", bad);
       },
       DictError::Kind::ChecksumMismatch},
      {"snapshot with a bad magic",
       [&](const fs::path& dir) {
         std::string bad = good;
         bad[0] = 'X';
         write_file(dir / "user_lexicon.vusr", bad);
       },
       DictError::Kind::InvalidMagic},
      {"snapshot too short to hold a header",
       [&](const fs::path& dir) { write_file(dir / "user_lexicon.vusr", good.substr(0, 15)); },
       DictError::Kind::InvalidMagic},
      {"snapshot that cannot be read", [&](const fs::path& dir) { fs::create_directory(dir / "user_lexicon.vusr"); },
       DictError::Kind::Io},
      {"compaction log that cannot be read",
       [&](const fs::path& dir) {
         write_file(dir / "user_lexicon.vusr", good);
         fs::create_directory(dir / "user_lexicon.wal.compact");
       },
       DictError::Kind::Io},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(user_dir_);
    make_user_dir();
    // Everything else a user directory may hold, the temporary snapshot too.
    write_file(user_file("user_lexicon.wal"), wal_record(2, wal_op::CommitWord{"中国", "zhong guo", 2000}));
    write_file(user_file("user_lexicon.vusr.tmp"), "an unfinished snapshot");
    write_file(user_file("config.json"), R"({"page_size":9})");
    write_file(user_file("custom_phrases.tsv"), "nh\t你好\n");
    c.damage(user_dir_);
    const auto before = tree_state(user_dir_);
    // Let a rewrite show in the modification times.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

    auto r = create(user_dir_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), c.kind) << r.error().message();
    EXPECT_EQ(tree_state(user_dir_), before);
  }
}

TEST_F(EngineCoreCreate, BadDictionaryFailsBeforeTheUserDirectoryIsTouched) {
  const auto good = small_dict_bytes();
  const std::string good_text(reinterpret_cast<const char*>(good.data()), good.size());
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file
    DictError::Kind kind;
  };
  std::string flipped = good_text;
  flipped[flipped.size() - 1] ^= 0x20;  // inside the checksummed body
  const Case cases[] = {
      {"missing file", std::nullopt, DictError::Kind::Io},
      {"empty file", ""s, DictError::Kind::InvalidMagic},
      {"one byte of the body changed", flipped, DictError::Kind::ChecksumMismatch},
      {"cut short", good_text.substr(0, good_text.size() - 10), DictError::Kind::Truncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dict_path_);
    if (c.content) write_file(dict_path_, *c.content);
    auto r = create(user_dir_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), c.kind) << r.error().message();
    EXPECT_FALSE(fs::exists(user_dir_));
  }
}

// Two engines on one user directory: the second is refused before it reads
// or changes any file, and the first keeps every word it was told it
// learned, through its shutdown and into the next engine. Without the lock
// the second would replay the same log, and whichever ended last would
// write its own memory over the other's words.
TEST_F(EngineCoreCreate, ASecondEngineOnTheSameDirectoryIsRefusedAndTheFirstKeepsEveryWord) {
  const char* const texts[] = {"你好", "中国", "你", "好"};
  const char* const readings[] = {"ni hao", "zhong guo", "ni", "hao"};
  auto learn = [&](VornEngineCore& core, int from, int count) {
    core.with_lexicon_write([&](UserLexicon& lex) {
      for (int i = from; i < from + count; ++i)
        lex.record_commit(texts[i % 4], syl(readings[i % 4]), "", 1000 + static_cast<std::uint64_t>(i));
    });
  };
  auto first = create_ok(user_dir_);
  ASSERT_TRUE(first);
  learn(*first, 0, 10);
  ASSERT_TRUE(first->with_lexicon_write([](UserLexicon& lex) { return lex.compact(); }));  // a snapshot
  learn(*first, 10, 5);                                                                     // and a log
  const auto before = tree_state(user_dir_);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));

  for (int attempt = 0; attempt < 2; ++attempt) {
    auto second = create(user_dir_);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind(), DictError::Kind::Io);
    EXPECT_NE(second.error().message().find(engine_core::kUserDirInUse), std::string::npos)
        << second.error().message();
  }
  EXPECT_EQ(tree_state(user_dir_), before);

  learn(*first, 15, 5);
  ASSERT_TRUE(first->shutdown());
  // Sessions may hold the core past its shutdown; the directory stays its own.
  EXPECT_FALSE(create(user_dir_));
  first.reset();

  auto next = create_ok(user_dir_);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->stats().user_commits, 20u);
  next->with_lexicon_read([&](const UserLexicon& lex) {
    for (int i = 0; i < 4; ++i) {
      const auto e = lex.word_entry(texts[i], readings[i]);
      ASSERT_TRUE(e) << texts[i];
      EXPECT_EQ(e->count, 5u) << texts[i];
    }
  });
}

// A dictionary path that names a FIFO: opening it for reading would wait
// for a writer forever. Creation must give up at once, without reading.
TEST_F(EngineCoreCreate, AFifoAsTheDictionaryIsRefusedWithoutWaiting) {
  fs::remove(dict_path_);
  ASSERT_EQ(::mkfifo(dict_path_.c_str(), 0600), 0);
  auto pending = std::async(std::launch::async, [this] { return create(user_dir_); });
  if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Let the stuck open return (a writer arrives and leaves), then fail.
    const int fd = ::open(dict_path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    FAIL() << "creation waited on the FIFO";
  }
  auto r = pending.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), DictError::Kind::Io) << r.error().message();
  EXPECT_FALSE(fs::exists(user_dir_));
}

// The dictionary file overwritten in place while an engine runs (cut to
// nothing, or another dictionary copied over it the way `cp` does): the
// engine keeps the dictionary it checked at creation. A plain mapping of the
// file would instead see the new bytes or, past a cut, die of SIGBUS.
TEST_F(EngineCoreCreate, ADictionaryOverwrittenInPlaceChangesNothingForARunningEngine) {
#ifdef VORN_SIGNALS_HELD_BACK
  GTEST_SKIP() << "the lease break's signal is held back by the thread sanitizer";
#endif
  DictBuilder other;
  other.entries = {{"拟好", syl("ni hao"), 900.0}};
  auto other_bytes = std::move(other).build_bytes();
  ASSERT_TRUE(other_bytes);
  const std::string other_text(reinterpret_cast<const char*>(other_bytes->data()), other_bytes->size());
  const std::function<void()> overwrites[] = {
      [&] { ASSERT_EQ(::truncate(dict_path_.c_str(), 0), 0); },
      [&] {
        std::ofstream out(dict_path_, std::ios::binary | std::ios::trunc);  // same file, new bytes
        out << other_text;
      },
  };
  for (const auto& overwrite : overwrites) {
    const auto good = small_dict_bytes();
    write_file(dict_path_, std::string_view(reinterpret_cast<const char*>(good.data()), good.size()));
    auto core = create_ok(user_dir_);
    ASSERT_TRUE(core);
    struct stat before {};
    ASSERT_EQ(::stat(dict_path_.c_str(), &before), 0);
    overwrite();
    struct stat after {};
    ASSERT_EQ(::stat(dict_path_.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not overwritten";
    const SystemDict& dict = core->system_dict();
    EXPECT_EQ(dict.entry_count(), 4u);
    const auto words = dict.lookup_exact(syl("ni hao"), 4);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, "你好");
    EXPECT_NE(dict.bigram_bonus("你好", "中国"), 0);
    core.reset();
  }
  // A new engine reads what the file holds now.
  auto core = create_ok(user_dir_);
  ASSERT_TRUE(core);
  const auto words = core->system_dict().lookup_exact(syl("ni hao"), 4);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].text, "拟好");
}

TEST_F(EngineCoreCreate, BadPathsFail) {
  // Paths that are not UTF-8.
  EXPECT_FALSE(VornEngineCore::create("\xff/system.vdict", user_dir_.string()));
  EXPECT_FALSE(VornEngineCore::create(dict_path_.string(), user_dir_.string() + "\xc3"));
  EXPECT_FALSE(fs::exists(user_dir_));
  // A user directory that is a file, or lies below one.
  const fs::path file = tmp_.path() / "plain_file";
  write_file(file, "x");
  EXPECT_FALSE(create(file));
  EXPECT_FALSE(create(file / "sub"));
  EXPECT_EQ(read_file(file), "x");
  // The dictionary path naming a directory.
  EXPECT_FALSE(VornEngineCore::create(tmp_.path().string(), user_dir_.string()));
}

// A missing user directory is made, with any missing parents; one already
// there (through a link as well) is taken as it is.
TEST_F(EngineCoreCreate, MakesTheUserDirectoryWithItsParents) {
  const fs::path deep = tmp_.path() / "a" / "b" / "user";
  {
    auto core = create_ok(deep);
    ASSERT_TRUE(core);
    EXPECT_TRUE(fs::is_directory(deep));
  }
  fs::create_directory_symlink(deep, tmp_.path() / "link");
  write_file(deep / "config.json", R"({"page_size":5})");
  auto core = create_ok(tmp_.path() / "link");
  ASSERT_TRUE(core);
  EXPECT_EQ(core->config_copy().page_size, 5u);
}

TEST_F(EngineCoreCreate, ShutdownFoldsTheLogIntoASnapshotThatTheNextEngineLoads) {
  {
    auto core = create_ok(user_dir_);
    ASSERT_TRUE(core);
    core->with_lexicon_write([](UserLexicon& lex) {
      lex.record_commit("你好", syl("ni hao"), "", 1000);
      lex.record_english_commit("Hello", 2000);
    });
    EXPECT_TRUE(fs::exists(user_file("user_lexicon.wal")));
    ASSERT_TRUE(core->shutdown());
    EXPECT_TRUE(fs::exists(user_file("user_lexicon.vusr")));
    EXPECT_FALSE(fs::exists(user_file("user_lexicon.wal")));
  }
  auto core = create_ok(user_dir_);
  ASSERT_TRUE(core);
  EXPECT_EQ(core->stats(), (EngineStats{4, 2, 1, 2, 0, 0, 0}));
  EXPECT_TRUE(core->with_lexicon_read([](const UserLexicon& lex) { return lex.english_entry("hello"); }));
  // Nothing pending: a second shutdown writes no snapshot.
  const auto before = tree_state(user_dir_);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(core->shutdown());
  EXPECT_EQ(tree_state(user_dir_), before);
}

// ---- A core made of parts in memory.

std::shared_ptr<VornEngineCore> memory_core() {
  return VornEngineCore::from_parts(small_dict(), UserLexicon::in_memory(), EngineConfig{});
}

TEST(EngineCore, CustomPhrasesReloadReplacesTheTable) {
  auto core = memory_core();
  core->reload_custom_phrases_tsv("nh\t你好\t3\nnh\t您好\t1\nzg\t中国\n");
  EXPECT_EQ(core->stats().custom_phrases, 3u);
  auto lookup = [&](std::string code) {
    return core->with_lexicon_read([&](const UserLexicon& lex) {
      std::vector<std::string> out;
      for (const CustomPhrase& p : lex.lookup_custom_phrases(code)) out.push_back(p.text);
      return out;
    });
  };
  EXPECT_EQ(lookup("nh"), (std::vector<std::string>{"您好", "你好"}));
  core->reload_custom_phrases_tsv("ab\tAB\n");
  EXPECT_EQ(core->stats().custom_phrases, 1u);
  EXPECT_TRUE(lookup("nh").empty());
  core->reload_custom_phrases_tsv("");
  EXPECT_EQ(core->stats().custom_phrases, 0u);
}

TEST(EngineCore, SettingsAreReplacedWholeOrFlippedInPlace) {
  auto core = memory_core();
  EXPECT_TRUE(core->set_config_json(R"({"page_size":9,"charset":"traditional"})"));
  EXPECT_EQ(core->config_copy().page_size, 9u);
  // A bad text changes nothing.
  EXPECT_FALSE(core->set_config_json("["));
  EXPECT_FALSE(core->set_config_json(R"({"page_size":-1})"));
  EXPECT_EQ(core->config_copy().page_size, 9u);
  // A toggle flips one field and leaves the others.
  const CharsetMode now = core->update_config([](EngineConfig& c) {
    c.charset = c.charset == CharsetMode::Simplified ? CharsetMode::Traditional : CharsetMode::Simplified;
    return c.charset;
  });
  EXPECT_EQ(now, CharsetMode::Simplified);
  EXPECT_EQ(core->config_copy().page_size, 9u);
  EXPECT_EQ(core->with_config_read([](const EngineConfig& c) { return c.charset; }), CharsetMode::Simplified);
  // "{}" restores every default.
  EXPECT_TRUE(core->set_config_json("{}"));
  EXPECT_EQ(core->config_copy(), EngineConfig{});
  EXPECT_EQ(core->config_json(), EngineConfig{}.serialize());
}

using Texts = std::vector<std::string>;

TEST(EngineCoreRejected, NotingAgainKeepsThePlaceAndTakesTheNewTime) {
  auto core = memory_core();
  core->note_rejected_candidate("ni", "你", 1000);
  core->note_rejected_candidate("ni", "泥", 1500);
  core->note_rejected_candidate("ni", "你", 5000);
  EXPECT_EQ(core->rejected_texts("ni", 6000), (Texts{"你", "泥"}));
  // 你 is now 10000 ms old and counts; 泥 is 13500 ms old.
  EXPECT_EQ(core->rejected_texts("ni", 15000), (Texts{"你"}));
  EXPECT_TRUE(core->rejected_texts("hao", 6000).empty());
}

TEST(EngineCoreRejected, ANinthTextDropsTheOldest) {
  auto core = memory_core();
  Texts all;
  for (int i = 0; i < 9; ++i) {
    all.push_back("t" + std::to_string(i));
    core->note_rejected_candidate("abc", all.back(), 100 + i);
  }
  EXPECT_EQ(core->rejected_texts("abc", 200), Texts(all.begin() + 1, all.end()));
}

TEST(EngineCoreRejected, AgeLimitIsTenThousandMillisecondsInclusive) {
  auto core = memory_core();
  core->note_rejected_candidate("ni", "你", 50000);
  EXPECT_EQ(core->rejected_texts("ni", 60000), (Texts{"你"}));
  EXPECT_TRUE(core->rejected_texts("ni", 60001).empty());
  // A note stamped after the query time has age 0.
  EXPECT_EQ(core->rejected_texts("ni", 0), (Texts{"你"}));
  // The widest ages do not wrap.
  core->note_rejected_candidate("old", "x", 0);
  EXPECT_TRUE(core->rejected_texts("old", UINT64_MAX).empty());
  core->note_rejected_candidate("late", "y", UINT64_MAX);
  EXPECT_EQ(core->rejected_texts("late", 0), (Texts{"y"}));
}

TEST(EngineCoreRejected, The513thRawInputEmptiesTheMemory) {
  auto core = memory_core();
  for (int i = 0; i < 512; ++i) core->note_rejected_candidate("k" + std::to_string(i), "t", 1000);
  // Empty inputs and texts are ignored and take no place.
  core->note_rejected_candidate("", "t", 1000);
  core->note_rejected_candidate("zz", "", 1000);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(core->rejected_texts("k" + std::to_string(i), 1000), (Texts{"t"})) << i;

  core->note_rejected_candidate("new", "n", 1000);
  EXPECT_EQ(core->rejected_texts("new", 1000), (Texts{"n"}));
  EXPECT_TRUE(core->rejected_texts("k0", 1000).empty());
  EXPECT_TRUE(core->rejected_texts("k511", 1000).empty());
}

TEST(EngineCoreRejected, AFullMapIsEmptiedEvenForARawInputItHolds) {
  auto core = memory_core();
  for (int i = 0; i < 512; ++i) core->note_rejected_candidate("k" + std::to_string(i), "t", 1000);
  core->note_rejected_candidate("k7", "u", 1000);
  EXPECT_EQ(core->rejected_texts("k7", 1000), (Texts{"u"}));
  EXPECT_TRUE(core->rejected_texts("k8", 1000).empty());
}

TEST(EngineCoreRejected, ClearingRemovesTheTextAndAnEmptiedRawInput) {
  auto core = memory_core();
  core->note_rejected_candidate("ni", "你", 1000);
  core->note_rejected_candidate("ni", "泥", 1000);
  core->clear_rejected_candidate("ni", "你");
  core->clear_rejected_candidate("unknown", "你");
  EXPECT_EQ(core->rejected_texts("ni", 1000), (Texts{"泥"}));

  // A raw input whose last text is cleared no longer counts towards the limit.
  for (int i = 0; i < 510; ++i) core->note_rejected_candidate("k" + std::to_string(i), "t", 1000);
  core->note_rejected_candidate("solo", "s", 1000);  // 512 raw inputs
  core->clear_rejected_candidate("solo", "s");       // 511
  core->note_rejected_candidate("other", "o", 1000);  // 512: nothing emptied
  EXPECT_EQ(core->rejected_texts("ni", 1000), (Texts{"泥"}));
  EXPECT_EQ(core->rejected_texts("other", 1000), (Texts{"o"}));
  EXPECT_TRUE(core->rejected_texts("solo", 1000).empty());
}

// ---- Locks.

TEST(EngineCoreLocks, EachAccessorHoldsExactlyOneLockWhileItsStepRuns) {
  auto core = memory_core();
  EXPECT_EQ(engine_core::locks_held_by_this_thread(), 0);
  core->with_lexicon_read([](const UserLexicon&) { EXPECT_EQ(engine_core::locks_held_by_this_thread(), 1); });
  core->with_lexicon_write([](UserLexicon&) { EXPECT_EQ(engine_core::locks_held_by_this_thread(), 1); });
  core->with_config_read([](const EngineConfig&) { EXPECT_EQ(engine_core::locks_held_by_this_thread(), 1); });
  core->update_config([](EngineConfig&) { EXPECT_EQ(engine_core::locks_held_by_this_thread(), 1); });
  EXPECT_EQ(engine_core::locks_held_by_this_thread(), 0);
}

TEST(EngineCoreLocks, ALockReleasedByAnExceptionCanBeTakenAgain) {
  auto core = memory_core();
  EXPECT_THROW(core->update_config([](EngineConfig&) { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_EQ(engine_core::locks_held_by_this_thread(), 0);
  EXPECT_EQ(core->config_copy(), EngineConfig{});
}

#if defined(__SANITIZE_THREAD__)
#define VORN_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORN_TEST_TSAN 1
#endif
#endif
// Death tests fork, which ThreadSanitizer does not support in a process that
// has run threads.
#ifndef VORN_TEST_TSAN
TEST(EngineCoreLocksDeathTest, TakingASecondLockStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto core = memory_core();
  EXPECT_DEATH(core->with_lexicon_read([&](const UserLexicon&) { return core->config_copy(); }),
               "already holds one");
  EXPECT_DEATH(core->update_config([&](EngineConfig&) { return core->stats(); }), "already holds one");
  EXPECT_DEATH(core->with_lexicon_write([&](UserLexicon&) { core->note_rejected_candidate("a", "b", 1); }),
               "already holds one");
}
#endif

// Sessions, the settings window, learning, statistics and rejections all at
// once against one core over a real user directory. Run under
// ThreadSanitizer (-DVORN_TSAN=ON) to check the locking.
TEST(EngineCoreThreads, SessionsSettingsLearningStatisticsAndRejectionsRunTogether) {
  TempDir tmp;
  UserLexicon lexicon;
  lexicon.set_base_dir(tmp.path());
  auto core = VornEngineCore::from_parts(small_dict(), std::move(lexicon), EngineConfig{});

  constexpr int kCommits = 1500;  // enough to start a background compaction
  constexpr int kRounds = 400;
  std::atomic<bool> failed{false};
  auto check = [&](bool ok) {
    if (!ok) failed = true;
  };
  std::vector<std::thread> threads;

  // Two sessions: copy the settings, then decode with lexicon lookups and the
  // rejected texts, each step under its own lock.
  for (int s = 0; s < 2; ++s) {
    threads.emplace_back([&, s] {
      for (int i = 0; i < kRounds; ++i) {
        const EngineConfig cfg = core->config_copy();
        check(cfg.page_size == 7 || cfg.page_size == 9);
        check(core->system_dict().lookup_exact(syl("ni hao"), 4).size() == 1);
        const auto words = core->with_lexicon_read([&](const UserLexicon& lex) {
          check(engine_core::locks_held_by_this_thread() == 1);
          auto w = lex.lookup_exact(syl("ni hao"), 10000);
          const auto phrases = lex.lookup_custom_phrases("nh");
          w.push_back({phrases.empty() ? "" : phrases.front().text, 0});
          (void)lex.bigram_bonus("你好", "中国", 10000);
          return w;
        });
        check(!words.empty());
        (void)core->rejected_texts("nihao", static_cast<std::uint64_t>(i));
        if (s == 0) (void)core->with_lexicon_read([](const UserLexicon& lex) { return lex.export_tsv(); });
      }
    });
  }
  // The settings window and the toggles.
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      check(core->set_config_json(i % 2 ? R"({"page_size":9})" : R"({"page_size":7})"));
      core->update_config([](EngineConfig& c) {
        c.punctuation_mode =
            c.punctuation_mode == PunctuationMode::Chinese ? PunctuationMode::English : PunctuationMode::Chinese;
      });
      (void)core->config_json();
      if (i % 50 == 0) core->reload_custom_phrases_tsv(i % 100 ? "nh\t你好\n" : "nh\t您好\nzg\t中国\n");
    }
  });
  // Learning, with a suppression now and then.
  threads.emplace_back([&] {
    for (int i = 0; i < kCommits; ++i) {
      core->with_lexicon_write([&](UserLexicon& lex) {
        lex.record_commit("你好", syl("ni hao"), i % 3 ? "中国" : "", static_cast<std::uint64_t>(1000 + i));
        if (i % 100 == 0) lex.suppress_word("好");
      });
    }
  });
  // Statistics.
  threads.emplace_back([&] {
    std::uint64_t last = 0;
    for (int i = 0; i < kRounds; ++i) {
      const EngineStats st = core->stats();
      check(st.user_commits >= last);
      last = st.user_commits;
    }
  });
  // Rejections noted and cleared.
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      const std::string raw = "in" + std::to_string(i % 600);
      core->note_rejected_candidate(raw, "你", static_cast<std::uint64_t>(i));
      core->note_rejected_candidate("nihao", "t" + std::to_string(i % 11), static_cast<std::uint64_t>(i));
      if (i % 7 == 0) core->clear_rejected_candidate("nihao", "t3");
    }
  });
  for (auto& t : threads) t.join();

  EXPECT_FALSE(failed.load());
  EXPECT_EQ(core->stats().user_commits, static_cast<std::uint64_t>(kCommits));
  // The log passed its threshold while the others ran: a compaction wrote a
  // snapshot.
  core->with_lexicon_write([](UserLexicon& lex) { lex.wait_for_compaction(); });
  EXPECT_TRUE(fs::exists(tmp.path() / "user_lexicon.vusr"));
  ASSERT_TRUE(core->shutdown());
  // Everything learned is on disk: a new lexicon over the directory sees it.
  auto reopened = UserLexicon::open(tmp.path());
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->stats().total_commits, static_cast<std::uint64_t>(kCommits));
}

}  // namespace
}  // namespace vorn
