// The engine and `zarvex-cli fetch` against the real zarvex-standin process.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/engine.h"
#include "engine/partial_file.h"
#include "engine_test_support.h"
#include "net/http.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "support/cli_runner.h"
#include "support/scratch_folder.h"
#include "support/standin_process.h"

namespace zarvex::test {
namespace {

// True only when this process may execute the file at `path`; the tests skip rather than fail when
// a binary has not been built.
bool executable(const std::string& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

struct StandinCase {
  const char* name;
  std::vector<std::string> flags;
};

class EngineAgainstStandin : public ::testing::TestWithParam<StandinCase> {};

TEST_P(EngineAgainstStandin, SongFileArrivesExact) {
  if (!executable(standin_path())) GTEST_SKIP() << "zarvex-standin is not built";
  StandinProcess standin(GetParam().flags, 300);
  ASSERT_TRUE(standin.ok()) << standin.startup_output();
  const std::string name = "M800003OUHbf3g5rYq.mp3";
  const std::int64_t size = standin::media_file_size(name);
  ScratchFolder folder;
  ReportLog log;
  DownloadEngine engine;
  std::string path = folder.file("song.mp3");
  const int task = engine.create_task(
      standin.http_base() + "/" + name + "?vkey=ABCDEF&guid=1702345678901&uin=10001&fromtag=64",
      path, 4, log.routine(), true);
  ASSERT_EQ(task, 1);
  TaskReport final = log.wait_final(kLongWait);
  EXPECT_EQ(final.kind, ReportKind::finished);
  EXPECT_EQ(final.done, size);
  ASSERT_TRUE(engine.wait_task(task, kLongWait));
  // first_difference gives -1 only when the file at `path` matches the media of that name for all
  // `size` bytes.
  EXPECT_EQ(first_difference(path, name, size), -1);
}

// Each instance is named after StandinCase::name, so the names must stay distinct and usable as
// gtest test names, which is why they use underscores.
INSTANTIATE_TEST_SUITE_P(Flags, EngineAgainstStandin,
                         ::testing::Values(StandinCase{"plain", {}},
                                           StandinCase{"rate_limit", {"--rate-limit", "8388608"}},
                                           StandinCase{"close_early", {"--close-early"}},
                                           StandinCase{"ignore_range", {"--ignore-range"}},
                                           StandinCase{"probe_403", {"--probe-403"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a Content-Length there are no blocks to ask for: one plain stream brings the file.
TEST(EngineAgainstStandinLengthless, NoContentLengthGetsOneWholeFileStream) {
  if (!executable(standin_path())) GTEST_SKIP() << "zarvex-standin is not built";
  StandinProcess standin({"--omit-content-length"}, 120);
  ASSERT_TRUE(standin.ok()) << standin.startup_output();
  ScratchFolder folder;
  ReportLog log;
  DownloadEngine engine;
  const std::string name = "F000abc.flac";
  const std::int64_t size = standin::media_file_size(name);
  std::string path = folder.file("song.flac");
  const int task = engine.create_task(standin.http_base() + "/" + name + "?vkey=K", path, 3,
                                      log.routine(), true);
  ASSERT_EQ(task, 1);
  const TaskReport final = log.wait_final(kLongWait);
  EXPECT_EQ(final.kind, ReportKind::finished);
  // Even without a Content-Length the final report must learn the total, here equal to the bytes
  // that arrived.
  EXPECT_EQ(final.total, size);
  EXPECT_EQ(final.done, size);
  ASSERT_TRUE(engine.wait_task(task, kLongWait));
  EXPECT_EQ(first_difference(path, name, size), -1);
  // Once the stream is finished, no ".part" file may remain beside the final name.
  EXPECT_NE(::access((path + ".part").c_str(), F_OK), 0);
}

// The engine trusts what the transport trusts: the stand-in's HTTPS media host, whose authority
// only its ca_file names. Both the engine's own size request and its block requests go through
// that trust; a size from the HEAD probe does not make the blocks trusted.
TEST(EngineAgainstStandinTls, TrustsTheCaFileLikeTheTransport) {
  if (!executable(standin_path())) GTEST_SKIP() << "zarvex-standin is not built";
  StandinProcess standin({}, 300);
  ASSERT_TRUE(standin.ok()) << standin.startup_output();
  const std::string name = "test/2500000.bin";
  const std::int64_t size = 2500000;
  const std::string url = standin.https_base() + "/" + name;
  const HttpOptions trusted{standin.ca_file()};
  const SizeProbe head = probe_media_size(url, trusted);
  // The HEAD probe succeeds only with the ca_file; without it, content_length_code reports -1,
  // which shows the host is not trusted by default.
  ASSERT_EQ(head.content_length_code(), size);
  ASSERT_EQ(probe_media_size(url, HttpOptions{}).content_length_code(), -1);

  // `created` says whether create_task should return a task at all: an untrusting engine that has
  // to make its own size request fails at creation with -1, while one given the HEAD's size is
  // created and only fails at its blocks.
  struct Case {
    const char* why;
    bool engine_trusts;
    bool size_from_head;
    bool created;
    ReportKind final;
  };
  const Case cases[] = {
      {"trusted, own size request", true, false, true, ReportKind::finished},
      {"trusted, the HEAD's size", true, true, true, ReportKind::finished},
      {"untrusting, own size request", false, false, false, ReportKind::failed},
      {"untrusting, the HEAD's size", false, true, true, ReportKind::failed},
  };
  ScratchFolder folder;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh engine per case keeps trust from carrying over, and it is also why every created
    // task is expected to be number 1.
    DownloadEngine engine(c.engine_trusts ? trusted : HttpOptions{});
    ReportLog log;
    // `n` gives each case its own file, so a failed case cannot leave bytes that a later one would
    // be judged by.
    std::string path = folder.file("tls" + std::to_string(n++) + ".bin");
    const int task = c.size_from_head ? engine.create_task(url, head, path, 3, log.routine(), true)
                                      : engine.create_task(url, path, 3, log.routine(), true);
    if (!c.created) {
      EXPECT_EQ(task, -1);
      // A task that was never created must not leave a file under its path.
      EXPECT_NE(::access(path.c_str(), F_OK), 0);
      continue;
    }
    ASSERT_EQ(task, 1);
    EXPECT_EQ(log.wait_final(kLongWait).kind, c.final);
    ASSERT_TRUE(engine.wait_task(task, kLongWait));
    if (c.final == ReportKind::finished) {
      EXPECT_EQ(first_difference(path, name, size), -1);
    }
  }
}

// `fetch` trusts the ca_file of the settings of --home, as the service commands do.
TEST(CliFetch, TrustsTheCaFileOfHome) {
  if (!executable(standin_path()) || !executable(cli_path())) GTEST_SKIP() << "not built";
  ScratchFolder configured;
  ScratchFolder bare;
  // --write-config fills `configured` with settings that name the ca_file; `bare` gets none, so a
  // fetch under it has no authority for the HTTPS host.
  StandinProcess standin({"--write-config", configured.path()}, 300);
  ASSERT_TRUE(standin.ok()) << standin.startup_output();
  const std::string url = standin.https_base() + "/test/1500000.bin";
  const CliRun trusted =
      run_cli({"--home", configured.path(), "fetch", url, configured.file("a.bin")}, 120);
  EXPECT_EQ(trusted.exit_code, 0) << trusted.out << trusted.err;
  EXPECT_EQ(first_difference(configured.file("a.bin"), "test/1500000.bin", 1500000), -1);
  const CliRun refused = run_cli({"--home", bare.path(), "fetch", url, bare.file("a.bin")}, 120);
  // Exit code 1 is what a fetch that cannot get the file returns, as in the next test's "no such
  // file" case.
  EXPECT_EQ(refused.exit_code, 1) << refused.out << refused.err;
}

// The exit codes are 0 for a whole file, 1 for a fetch that fails and 2 for a bad argument such as
// a thread count that is not a number.
TEST(CliFetch, ExitsZeroOnlyWithTheWholeFile) {
  if (!executable(cli_path())) GTEST_SKIP() << "zarvex-cli is not built";
  TestMediaHost host;
  ASSERT_TRUE(host.ok());
  standin::MediaOptions cut;
  cut.close_early = true;
  // `cutting` ends its answers early; a fetch from it must still reach the whole file and exit 0.
  TestMediaHost cutting(cut);
  ASSERT_TRUE(cutting.ok());
  ScratchFolder folder;

  struct Case {
    const char* why;
    std::string url;
    std::string path;
    std::vector<std::string> extra;
    int exit_code;
    std::string media;  // checked byte for byte when the fetch succeeds
  };
  const Case cases[] = {
      {"whole file",
       host.url("/test/7000000.bin"),
       folder.file("a.bin"),
       {"--threads", "3"},
       0,
       "test/7000000.bin"},
      {"answers cut short",
       cutting.url("/test/3000000.bin"),
       folder.file("b.bin"),
       {},
       0,
       "test/3000000.bin"},
      {"into a folder", host.url("/test/2000000.bin"), folder.path(), {}, 0, "test/2000000.bin"},
      {"no such file", host.url("/test/nothing"), folder.file("c.bin"), {}, 1, ""},
      {"bad thread count",
       host.url("/test/1000.bin"),
       folder.file("d.bin"),
       {"--threads", "x"},
       2,
       ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"fetch", c.url, c.path};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CliRun run = run_cli(args, 120);
    const std::string output = run.out + run.err;
    EXPECT_EQ(run.exit_code, c.exit_code) << c.why << "\n" << output;
    if (c.exit_code == 0) {
      // When the target is the folder itself, the file is expected under the name
      // file_name_from_address derives from the URL.
      const std::string file =
          c.path == folder.path() ? folder.file(file_name_from_address(c.url)) : c.path;
      EXPECT_EQ(first_difference(file, c.media, standin::media_file_size(c.media)), -1) << c.why;
      // A successful fetch must show its progress reaching 100% on stdout or stderr.
      EXPECT_NE(output.find("100%"), std::string::npos) << c.why << "\n" << output;
    } else {
      // A failed or refused fetch must leave nothing at the path it was given.
      EXPECT_NE(::access(c.path.c_str(), F_OK), 0) << c.why;
    }
  }
}

}  // namespace
}  // namespace zarvex::test

namespace zarvex::test {
namespace {

// Starts `fetch` with `args` without waiting for it; the caller must reap the returned pid with
// waitpid.
pid_t spawn_fetch(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"fetch"};
  words.insert(words.end(), args.begin(), args.end());
  return spawn_cli(words);
}

// Finished blocks the record beside `path` lists.
std::size_t recorded_blocks(const std::string& path) {
  // The record is read from record_path(path); a missing or undecodable record counts as 0
  // finished blocks.
  const auto text = read_file(record_path(path));
  const auto record = text ? decode_record(*text) : std::nullopt;
  if (!record) return 0;
  // Only `done` entries equal to 1 count as finished blocks.
  return static_cast<std::size_t>(std::count(record->done.begin(), record->done.end(), 1));
}

// Bytes the ranges from `from` on asked for.
std::int64_t asked_bytes(const std::vector<std::string>& ranges, std::size_t from) {
  std::int64_t total = 0;
  for (std::size_t i = from; i < ranges.size(); ++i) {
    // substr(6) skips the six characters of "bytes=", and stoll stops at the dash;
    // "bytes=0-1048575" gives first 0 and last 1048575, which adds 1048576 because the end is
    // inclusive.
    const std::int64_t first = std::stoll(ranges[i].substr(6));
    const std::int64_t last = std::stoll(ranges[i].substr(ranges[i].find('-') + 1));
    total += last - first + 1;
  }
  return total;
}

// A fetch killed half-way leaves no file under its name; run again, it fetches no more than
// the missing blocks (plus one per connection that was under way) and ends byte for byte.
// A signal instead of a kill keeps the record and says so.
TEST(CliFetchResume, KilledOrStoppedFetchContinuesWhereItStopped) {
  if (!executable(cli_path())) GTEST_SKIP() << "zarvex-cli is not built";
  // 777 bytes past twelve whole blocks make 13 blocks with a short last one, so fewer than 13
  // recorded blocks means the file is not finished.
  constexpr std::int64_t kSize = 12 * kBlockSize + 777;
  constexpr int kThreads = 3;
  standin::MediaOptions slow;
  // The host is slowed so that the signal lands while blocks are still arriving.
  slow.rate_limit = 3 << 20;
  TestMediaHost host(slow);
  ASSERT_TRUE(host.ok());
  ScratchFolder folder;
  const std::string url = host.url("/" + test_file(kSize));
  const std::string path = folder.file("song.mp3");
  const std::vector<std::string> args = {url, path, "--threads", std::to_string(kThreads)};

  // SIGKILL runs first and SIGTERM second; the second run continues from the first run's record,
  // so `before` is taken anew and each run must add at least two blocks.
  for (int signal_number : {SIGKILL, SIGTERM}) {
    const pid_t pid = spawn_fetch(args);
    ASSERT_GT(pid, 0);
    const std::size_t before = recorded_blocks(path);
    // Polls for up to 600 × 50 ms = 30 s until two more blocks are recorded.
    for (int i = 0; i < 600 && recorded_blocks(path) < before + 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (signal_number == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      // 143 is 128 + 15 (SIGTERM): the CLI handles the signal and exits by itself rather than
      // being killed by it.
      EXPECT_EQ(WEXITSTATUS(status), 143);
    }
    EXPECT_FALSE(path_exists(path)) << "the final name holds no incomplete file";
    EXPECT_GE(recorded_blocks(path), before + 2);
    EXPECT_LT(recorded_blocks(path), 13u);
  }

  // With five blocks recorded, `missing` is 7 × kBlockSize + 777, the bytes that still have to be
  // fetched.
  const std::int64_t missing =
      kSize - static_cast<std::int64_t>(recorded_blocks(path)) * kBlockSize;
  const std::size_t asked_before = host.ranges().size();
  const CliRun again = run_cli({"fetch", url, path, "--threads", std::to_string(kThreads)}, 120);
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_EQ(first_difference(path, test_file(kSize), kSize), -1);
  // Each connection that was under way when the process died may fetch its block again, hence one
  // extra block per thread.
  EXPECT_LE(asked_bytes(host.ranges(), asked_before), missing + kThreads * kBlockSize);
  EXPECT_FALSE(path_exists(partial_path(path)));
  EXPECT_FALSE(path_exists(record_path(path)));

  // Run once more, the finished file is refused, not fetched again, unless --force.
  const CliRun refused = run_cli({"fetch", url, path}, 60);
  // Without --force an existing final file is an error, and the file keeps its bytes.
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("exists"), std::string::npos) << refused.err;
  EXPECT_EQ(first_difference(path, test_file(kSize), kSize), -1);
}

// Waits (bounded) until the record beside `path` lists at least n finished blocks.
bool wait_recorded(const std::string& path, std::size_t n) {
  // Polls for up to 1200 × 50 ms = 60 s and then reports whether n finished blocks were reached.
  for (int i = 0; i < 1200 && recorded_blocks(path) < n; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return recorded_blocks(path) >= n;
}

// A second process for the same file while the first writes it: refused, and the first
// finishes its file untouched.
TEST(CliPartialLock, SecondProcessNeitherTruncatesNorContinuesARunningDownload) {
  if (!executable(cli_path())) GTEST_SKIP() << "zarvex-cli is not built";
  constexpr std::int64_t kSize = 8 * kBlockSize + 5;
  standin::MediaOptions slow;
  slow.rate_limit = 2 << 20;
  TestMediaHost host(slow);
  ASSERT_TRUE(host.ok());
  ScratchFolder folder;
  const std::string name = test_file(kSize);
  const std::string url = host.url("/" + name);
  const std::string path = folder.file("song.mp3");
  const pid_t first = spawn_fetch({url, path, "--threads", "2"});
  ASSERT_GT(first, 0);
  // Waiting for one recorded block makes sure the first process holds the partial file before a
  // second one starts.
  ASSERT_TRUE(wait_recorded(path, 1));
  const std::size_t kept = recorded_blocks(path);

  for (const std::vector<std::string>& second :
       {std::vector<std::string>{"fetch", url, path}, {"fetch", url, path, "--force"}}) {
    const CliRun refused = run_cli(second, 60);
    EXPECT_NE(refused.exit_code, 0) << refused.out;
    EXPECT_NE(refused.err.find("another download"), std::string::npos) << refused.err;
    // The partial file already has the full size while it is written; a second process that
    // truncated it would change this.
    EXPECT_EQ(file_size(partial_path(path)), kSize) << "the partial file keeps its layout";
  }
  EXPECT_GE(recorded_blocks(path), kept) << "the record was not started over";

  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(first_difference(path, test_file(kSize), kSize), -1);
  // A second download starting over would have asked for the first block again.
  const std::vector<std::string> ranges = host.ranges();
  // rfind(prefix, 0) == 0 tests for a prefix, so only requests for a range starting at byte 0 are
  // counted, and exactly one is allowed.
  EXPECT_EQ(std::count_if(ranges.begin(), ranges.end(),
                          [](const std::string& r) { return r.rfind("bytes=0-", 0) == 0; }),
            1);
}

// `get` killed half-way: nothing under the song's name; run again, it fetches no more than the
// missing blocks plus one per connection and the song arrives byte for byte.
TEST(CliGetResume, KilledGetContinuesWhereItStopped) {
  if (!executable(cli_path()) || !executable(standin_path()))
    GTEST_SKIP() << "zarvex-cli or zarvex-standin is not built";
  constexpr int kThreads = 2;
  ScratchFolder home;
  StandinProcess standin({"--write-config", home.path()}, 300);
  ASSERT_TRUE(standin.ok()) << standin.startup_output();
  // The songs' media come from a host that counts what is asked of it.
  standin::MediaOptions slow;
  // The host is slowed so that the kill below lands mid-download.
  slow.rate_limit = 512 << 10;
  TestMediaHost host(slow);
  ASSERT_TRUE(host.ok());
  const std::string ini_path = home.file("data/musicsetting.ini");
  std::string ini = read_file(ini_path).value_or("");
  const std::size_t media = ini.find("\nmedia=");
  ASSERT_NE(media, std::string::npos) << ini;
  // The seven characters of "\nmedia=" are skipped and the value up to the next newline is
  // replaced by the counting host's base, so the songs' media come from `host`.
  ini.replace(media + 7, ini.find('\n', media + 1) - media - 7, host.url(""));
  ASSERT_TRUE(write_file(ini_path, ini));

  // The same login and --home go in front of every command, so settings and `get` share one home.
  const std::vector<std::string> login = {"--home", home.path(), "--cookie",
                                          "uin=o0012345; skey=@abcDEF123"};
  auto with_login = [&](std::vector<std::string> args) {
    args.insert(args.begin(), login.begin(), login.end());
    return args;
  };
  // downth sets the thread count to kThreads, which the bound on refetched bytes below depends on.
  ASSERT_EQ(run_cli(with_login({"settings", "downth", std::to_string(kThreads)})).exit_code, 0);
  // The song is compared with the server's bytes: no tags written into it.
  ASSERT_EQ(run_cli(with_login({"settings", "tags", "0"})).exit_code, 0);
  const std::vector<std::string> get =
      with_login({"get", "--quality", "128", "--search", "paper", "1"});

  // The path of the media file the host is asked for.
  std::mutex seen_lock;
  std::string media_name;
  // The callback runs as requests arrive at the host, hence the lock; only ranged requests name
  // the media file, and the leading slash is removed.
  host.on_arrival([&](const SeenRequest& r) {
    std::lock_guard guard(seen_lock);
    if (!r.range.empty()) media_name = r.path.substr(1);
  });

  const pid_t pid = spawn_cli(get);
  ASSERT_GT(pid, 0);
  const std::string folder = home.file("downsong");
  std::string song;  // UTF-8: the song's final name, once its record is there
  for (int i = 0; i < 1200 && song.empty(); ++i) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().string();
      // ".part.ctl" is 9 characters, so cutting them off gives the song's final name.
      if (name.ends_with(".part.ctl")) song = name.substr(0, name.size() - 9);
    }
    if (song.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(song.empty()) << "no partial file appeared";
  // The record and partial helpers are given the path converted by gbk_from_utf8, while the final
  // check reads `song`, the UTF-8 name.
  const std::string path = gbk_from_utf8(song);
  // The result is checked only after the kill and waitpid, so the child is reaped even when the
  // wait times out.
  const bool half_way = wait_recorded(path, 1);
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(half_way);
  EXPECT_FALSE(path_exists(path)) << "the final name holds no incomplete file";

  const auto record = decode_record(read_file(record_path(path)).value_or(""));
  ASSERT_TRUE(record);
  // The song's size is taken from the record's identity, because the test does not know it in
  // advance.
  const std::int64_t size = record->identity.size;
  ASSERT_LT(recorded_blocks(path), static_cast<std::size_t>(block_count_for(size)));
  // Recorded blocks are whole blocks, so the bytes missing are the size minus those blocks.
  const std::int64_t missing = size - static_cast<std::int64_t>(recorded_blocks(path)) * kBlockSize;
  const std::size_t asked_before = host.ranges().size();
  const CliRun again = run_cli(get, 240);
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_LE(asked_bytes(host.ranges(), asked_before), missing + kThreads * kBlockSize);
  EXPECT_FALSE(path_exists(partial_path(path)));
  EXPECT_FALSE(path_exists(record_path(path)));
  // The callback is cleared before the lock is taken, so nothing writes media_name while it is
  // read.
  host.on_arrival({});
  std::lock_guard guard(seen_lock);
  EXPECT_EQ(first_difference(song, media_name, size), -1) << media_name;
}

}  // namespace
}  // namespace zarvex::test
