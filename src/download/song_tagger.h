#pragma once
// Tags for finished songs. A download start tells the tagger, when it admits a song, what goes
// into the file (expect); the download list's tick tells it when the file has its final name
// (finished). The tagger then fetches the album's cover (once per cover address for the
// tagger's life, shared by the album's songs; a failed fetch counts too and leaves the picture
// out) and writes the tags on its own thread, so neither the GUI thread nor the tick waits for
// a network request or a file copy. A song whose tags cannot be written stays as downloaded;
// the status bar's service part says so.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/http_options.h"
#include "platform/ui_port.h"

namespace zarvex {

// What a finished song gets: its names as the service wrote them. Texts GBK.
struct TagOrder {
  std::string path;  // the song file (GBK path)
  std::string title;
  std::string singer;  // the first singer
  std::string album;
  std::string song_id;
  std::string lyrics;                     // empty: none; else the text of the song's ".lrc"
  std::string cover_address;              // empty: no picture
  HttpOptions http;                       // for the cover request
  std::vector<std::string> more_singers;  // the song's other singers: one artist value each
};

class SongTagger {
 public:
  explicit SongTagger(Ui& ui) : ui_(ui) {}
  // Finishes the songs already handed in, then stops the thread.
  ~SongTagger();
  SongTagger(const SongTagger&) = delete;
  SongTagger& operator=(const SongTagger&) = delete;

  // From a start thread at admission; a later order for the same path replaces an earlier one.
  void expect(TagOrder order);
  // The download of `path` will not be tagged after all: its task went, or was never made, or
  // the song was chosen again with tags off.
  void forget(const std::string& path);
  // From the scheduler: the download of `path` finished. Without an order for it nothing
  // happens and the result is false.
  bool finished(const std::string& path);
  // Called on the tagger's thread after each song it took has been tagged or has failed (the
  // song is in place under its name again). Set before the first finished song.
  void set_done_listener(std::function<void(const std::string& path)> listener);
  // Before the song at `path` is deleted: drops its order if it waits, and waits while the
  // song is being tagged, so the tagged copy never puts a deleted song back.
  void settle(const std::string& path);
  // Blocks until every finished song handed in has been tagged or has failed.
  void wait_idle();

  int tagged() const;  // songs whose tags were written
  int failed() const;  // songs left as downloaded
  int cover_requests() const;

 private:
  void run();
  void tag(const TagOrder& order);

  Ui& ui_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::map<std::string, TagOrder> expected_;  // by path
  std::deque<TagOrder> queue_;
  bool busy_ = false;
  std::string busy_path_;  // the song being tagged; guarded
  std::function<void(const std::string&)> done_listener_;
  bool stopping_ = false;
  int tagged_ = 0;
  int failed_ = 0;
  int cover_requests_ = 0;
  std::map<std::string, std::string> covers_;  // by address; only the thread touches it
  std::thread thread_;                         // started with the first finished song
};

}  // namespace zarvex
