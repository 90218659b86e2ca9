/*
 * Orders wait in a map keyed by path until finished moves them onto a queue, which a single thread
 * drains; that thread starts with the first finished song. Each order is tagged outside the lock,
 * then the listener runs and idle waiters are woken. One mutex guards the map, the queue, the busy
 * marks, the counters and the listener, while the cover cache belongs to the thread alone. The
 * destructor lets the thread empty the queue before joining it.
 */
#include "download/song_tagger.h"

#include <algorithm>

#include "net/http.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "tags/song_tags.h"

namespace zarvex {

SongTagger::~SongTagger() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // run returns only when stopping is set and the queue is empty, so songs already queued are
  // still tagged before the join ends.
  if (thread_.joinable()) thread_.join();
}

void SongTagger::expect(TagOrder order) {
  std::lock_guard lock(mutex_);
  // The key is copied first: the right side of the assignment is evaluated before the left, so
  // reading order.path there would see a moved-from string.
  std::string path = order.path;
  expected_[std::move(path)] = std::move(order);
}

void SongTagger::forget(const std::string& path) {
  std::lock_guard lock(mutex_);
  expected_.erase(path);
}

bool SongTagger::finished(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    const auto at = expected_.find(path);
    if (at == expected_.end()) return false;
    queue_.push_back(std::move(at->second));
    expected_.erase(at);
    // Starting the thread under the lock keeps two concurrent finished calls from both starting
    // it.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
  return true;
}

void SongTagger::set_done_listener(std::function<void(const std::string& path)> listener) {
  std::lock_guard lock(mutex_);
  done_listener_ = std::move(listener);
}

void SongTagger::settle(const std::string& path) {
  std::unique_lock lock(mutex_);
  expected_.erase(path);
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                              [&](const TagOrder& order) { return order.path == path; }),
               queue_.end());
  // Waits only while this very path is being tagged; another busy song does not hold settle up.
  idle_.wait(lock, [&] { return busy_path_ != path; });
}

void SongTagger::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

int SongTagger::tagged() const {
  std::lock_guard lock(mutex_);
  return tagged_;
}

int SongTagger::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

int SongTagger::cover_requests() const {
  std::lock_guard lock(mutex_);
  return cover_requests_;
}

void SongTagger::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with nothing left
    TagOrder order = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    busy_path_ = order.path;
    // Copied under the lock so set_done_listener can replace it while tag and the listener run
    // unlocked.
    const auto listener = done_listener_;
    lock.unlock();
    tag(order);
    if (listener) listener(order.path);
    lock.lock();
    busy_ = false;
    busy_path_.clear();
    // Wakes both settle, waiting on busy_path_, and wait_idle, waiting on busy_ and the queue.
    idle_.notify_all();
  }
}

void SongTagger::tag(const TagOrder& order) {
  std::string cover;
  if (!order.cover_address.empty()) {
    // No lock is needed here, since only the tagger's thread reads or fills covers_.
    const auto known = covers_.find(order.cover_address);
    if (known != covers_.end()) {
      cover = known->second;
    } else {
      HttpOutcome outcome;
      cover = fetch_with_headers(order.cover_address, {}, order.http, &outcome);
      // Only a whole picture goes into a song; an error page or a cut answer is no cover.
      if (outcome.status != 200 || !outcome.error.empty()) cover.clear();
      // A failed fetch is cached as an empty picture, so the address is never asked again and its
      // songs go without a cover.
      covers_.emplace(order.cover_address, cover);
      std::lock_guard lock(mutex_);
      ++cover_requests_;
    }
  }
  SongTags tags;
  tags.title = utf8_from_gbk(order.title);
  tags.artist = utf8_from_gbk(order.singer);
  for (const std::string& singer : order.more_singers)
    tags.more_artists.push_back(utf8_from_gbk(singer));
  tags.album = utf8_from_gbk(order.album);
  tags.comment = utf8_from_gbk(order.song_id);
  tags.lyrics = utf8_from_gbk(order.lyrics);
  tags.cover = std::move(cover);
  const std::string error = write_song_tags(native_path(order.path), tags);
  {
    std::lock_guard lock(mutex_);
    // Each song raises exactly one of the two counters.
    ++(error.empty() ? tagged_ : failed_);
  }
  if (!error.empty()) {
    // The status text is assembled in GBK like order.title, so the UTF-8 literals are converted
    // before joining.
    static const std::string not_written = gbk_from_utf8("》已下载，但标签没有写入：");
    ui_.set_status_text(status_service,
                        gbk_from_utf8("《") + order.title + not_written + gbk_from_utf8(error));
  }
}

}  // namespace zarvex
