#pragma once
// Turning a chosen song into a download task: address, the size probe (the download's one size
// request, made before and outside the admission lock), file name by the naming rule, duplicate
// check, admission as running or waiting, and the lyric file.

#include <string>

#include "download/download_manager.h"
#include "download/song_service.h"
#include "download/song_tagger.h"
#include "queue/song_origin.h"
#include "service/song_row.h"

namespace zarvex {

enum class StartOutcome {
  no_address,       // "哎呀，好像获取不到下载地址了~~"
  refused,          // the service gives no key for this song or quality; the box says why
  cannot_download,  // "当前选择歌曲无法下载，可能是QQ音乐服务器认证问题"
  empty_name,       // the naming rule gave no name
  exists,           // "当前任务已经存在"
  admit_failed,     // "哎呀呀，创建下载任务失败了"
  admitted,
};

// When a song start makes its download's size request to the media host.
enum class SizeRequest {
  at_start,      // before the admission (the window's choices)
  when_started,  // once the song's slot is free: its row waits with the size request still to
                 // make, so a list queued behind running downloads opens no connection of its own
};

struct StartResult {
  StartOutcome outcome = StartOutcome::no_address;
  // The new queue entry's id when admitted; 0 otherwise.
  int id = 0;
  // Why the task could not be made (admit_failed): the front end says so in its own words
  // after "哎呀呀，创建下载任务失败了".
  TaskFailure failure;
  std::string path;       // the media file's path (GBK) once named
  std::string base_name;  // GBK
};

// A song's media address and its size answer, as a start gets them (and a continued download,
// whose earlier address's key has expired). outcome is admitted when both are usable; else
// the user was told why.
struct SongMedia {
  StartOutcome outcome = StartOutcome::no_address;
  std::string address;
  SizeProbe size;
  TaskFailure failure;  // why, when not admitted
};

// What the note of a song's partial file records: the song, its quality, the base name it was
// given, and its names as the service wrote them (tag_names), for a continued download's tags.
SongOrigin song_origin(const SongRow& song, int quality, const std::string& base_name);

// What the tagger writes into the finished song at `path`: the origin's names, the lyrics (the
// text of its ".lrc"), and its album's cover from `service`.
TagOrder tag_order(const std::string& path, const SongOrigin& origin, const std::string& lyrics,
                   SongService& service);

// Network requests: runs on a worker, never under the admission lock. Without `ask_size`
// only the address is asked for, and `size` stays empty.
SongMedia resolve_song_media(DownloadManager& manager, SongService& service, int quality,
                             const std::string& mid, const std::string& media_mid,
                             const std::string& title, bool ask_size = true);

// The one size request of a song's download, to `address`: it decides whether the song can be
// downloaded ("当前选择歌曲无法下载…" when the media host refuses) and gives the engine the
// size to lay the file out with. A network request. No failure when the song can be
// downloaded; else the media host's refusal (its status) or the failed connection.
TaskFailure probe_song_size(DownloadManager& manager, SongService& service,
                            const std::string& address, SizeProbe& size);

// Runs on its own thread per choice (or on the terminal client's thread). `song` is a copy of
// the listed song the user chose, taken when they chose it. Every outcome the user must see
// goes to the manager's Ui as a message, but a task the engine refused: its reason is in the
// result for the front end to word.
StartResult start_song_download(DownloadManager& manager, SongService& service, int quality,
                                const SongRow& song,
                                SizeRequest size_request = SizeRequest::at_start);

}  // namespace zarvex
