// What the engine puts on the wire, against a loopback server that records each raw request: its
// size request and its block requests carry the engine's header block, byte for byte, and a task
// made from a size record makes no size request of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine_test_support.h"
#include "net/http.h"
#include "net/loopback_server.h"
#include "platform/file_system.h"
#include "support/scratch_folder.h"

namespace zarvex::test {
namespace {

TEST(EngineRequests, SizeAndBlockRequestsCarryTheEngineHeaderBlock) {
  const std::string body = "0123456789";
  LoopbackServer server([&body](const std::string& request) {
    if (request.find("\r\nRange:") == std::string::npos)
      return LoopbackServer::answer(200, "", body);
    return LoopbackServer::answer(206, "Content-Range: bytes 0-9/10\r\n", body);
  });
  ASSERT_GT(server.port(), 0);
  ScratchFolder folder;
  ReportLog log;
  DownloadEngine engine;
  std::string path = folder.file("song.bin");
  const int task = engine.create_task(server.base() + "/media/song.bin?vkey=K&guid=1", path, 2,
                                      log.routine(), true);
  ASSERT_EQ(task, 1);
  EXPECT_EQ(log.wait_final(kLongWait).kind, ReportKind::finished);
  ASSERT_TRUE(engine.wait_task(task, kLongWait));
  EXPECT_EQ(read_file(path).value_or(""), body);

  const std::vector<std::string> block = {
      "Host: 127.0.0.1:" + std::to_string(server.port()),
      "Accept: */*",
      "Accept-Language: zh-cn",
      "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)",
  };
  std::vector<std::string> ranged = block;
  ranged.push_back("Range:bytes=0-1048575");
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(LoopbackServer::request_line(requests[0]),
            "GET /media/song.bin?vkey=K&guid=1 HTTP/1.1");
  EXPECT_EQ(LoopbackServer::header_lines(requests[0]), block);
  EXPECT_EQ(LoopbackServer::request_line(requests[1]),
            "GET /media/song.bin?vkey=K&guid=1 HTTP/1.1");
  EXPECT_EQ(LoopbackServer::header_lines(requests[1]), ranged);
}

// A folder path is completed with the file name the answer's Content-Location gives; a task made
// from a size record gets that name from the record and asks for nothing but its blocks.
TEST(EngineRequests, AFolderTakesTheNameTheSizeAnswerGives) {
  const std::string body = "0123456789";
  LoopbackServer server([&body](const std::string& request) {
    if (request.find("\r\nRange:") == std::string::npos) {
      return LoopbackServer::answer(200, "Content-Location: /files/real-name.mp3?x=1\r\n", body);
    }
    return LoopbackServer::answer(206, "Content-Range: bytes 0-9/10\r\n", body);
  });
  ASSERT_GT(server.port(), 0);
  const std::string url = server.base() + "/get?id=7";
  ScratchFolder folder;
  DownloadEngine engine;
  const SizeProbe head = probe_media_size(url, HttpOptions{});
  ASSERT_EQ(head.content_location, "/files/real-name.mp3?x=1");
  ASSERT_EQ(head.length, 10);

  for (const bool from_head : {false, true}) {
    SCOPED_TRACE(from_head ? "the HEAD's size" : "own size request");
    const std::size_t before = server.requests().size();
    ReportLog log;
    std::string path = folder.path() + (from_head ? "/b" : "/a");
    ASSERT_TRUE(std::filesystem::create_directory(path));
    const int task = from_head ? engine.create_task(url, head, path, 1, log.routine(), true)
                               : engine.create_task(url, path, 1, log.routine(), true);
    ASSERT_GT(task, 0);
    EXPECT_EQ(path, folder.path() + (from_head ? "/b" : "/a") + "/real-name.mp3");
    EXPECT_EQ(log.wait_final(kLongWait).kind, ReportKind::finished);
    ASSERT_TRUE(engine.wait_task(task, kLongWait));
    EXPECT_EQ(read_file(path).value_or(""), body);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size() - before, from_head ? 1u : 2u) << "size request only when not given";
    EXPECT_NE(requests.back().find("\r\nRange:bytes=0-"), std::string::npos);
  }
}

}  // namespace
}  // namespace zarvex::test
