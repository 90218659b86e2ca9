#include "download/download_start.h"

#include <iterator>

#include "download/file_naming.h"
#include "download/lyric_file.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "queue/song_origin.h"
#include "service/quality.h"
#include "text/text_codecs.h"

namespace zarvex {

SongOrigin song_origin(const SongRow& song, int quality, const std::string& base_name) {
  SongNames names = tag_names(song);
  SongOrigin origin{quality,
                    song.id,
                    song.mid,
                    song.media_mid,
                    base_name,
                    std::move(names.title),
                    {},
                    std::move(names.album),
                    song.album_mid,
                    {}};
  if (!names.singers.empty()) {
    origin.singer = std::move(names.singers.front());
    origin.more_singers.assign(std::make_move_iterator(names.singers.begin() + 1),
                               std::make_move_iterator(names.singers.end()));
  }
  return origin;
}

TagOrder tag_order(const std::string& path, const SongOrigin& origin, const std::string& lyrics,
                   SongService& service) {
  return TagOrder{path,
                  origin.title,
                  origin.singer,
                  origin.album,
                  origin.id,
                  lyrics,
                  service.cover_address(origin.album_mid),
                  service.cover_transport(),
                  origin.more_singers};
}

TaskFailure probe_song_size(DownloadManager& manager, SongService& service,
                            const std::string& address, SizeProbe& size) {
  static const std::string cannot_download =
      gbk_from_utf8("当前选择歌曲无法下载，可能是QQ音乐服务器认证问题");
  size = service.probe_size(address);
  if (size.content_length_code() == -1) {
    manager.ui().message(cannot_download, {}, MessageIcon::information);
    TaskFailure failure;
    if (size.answered) {
      failure.cause = FailureCause::refused;
      failure.http_status = size.status;
    } else {
      failure.cause = FailureCause::connection;
      failure.detail = size.error;
    }
    return failure;
  }
  // A HEAD answer without a size (or no request at all) does not stop the download: the
  // engine asks with its own size request, as it does for an address alone.
  if (size.content_length_code() <= 0) size = manager.queue().probe_size(address);
  return {};
}

SongMedia resolve_song_media(DownloadManager& manager, SongService& service, int quality,
                             const std::string& mid, const std::string& media_mid,
                             const std::string& title, bool ask_size) {
  static const std::string no_address = gbk_from_utf8("哎呀，好像获取不到下载地址了~~");
  Ui& ui = manager.ui();
  SongMedia result;
  const std::string guid = make_timestamp(false);
  const MediaResolution media = service.resolve_media_address(quality, mid, guid, media_mid);
  if (media.refusal != KeyRefusal::none) {
    // Refused before anything is written: no file, no task, and the user learns why.
    ui.message(gbk_from_utf8("《") + title + gbk_from_utf8("》") +
                   gbk_from_utf8(refusal_text(media.refusal)),
               {}, MessageIcon::information);
    result.outcome = StartOutcome::refused;
    result.failure = {FailureCause::no_address, 0, 0, 0, std::string(refusal_text(media.refusal))};
    return result;
  }
  result.address = media.address;
  if (result.address.empty()) {
    ui.message(no_address);
    result.failure = {FailureCause::no_address, 0, 0, 0, {}};
    return result;
  }
  if (ask_size) result.failure = probe_song_size(manager, service, result.address, result.size);
  result.outcome = result.failure.failed() ? StartOutcome::cannot_download : StartOutcome::admitted;
  return result;
}

StartResult start_song_download(DownloadManager& manager, SongService& service, int quality,
                                const SongRow& song, SizeRequest size_request) {
  static const std::string empty_name = gbk_from_utf8("歌曲文件名为空，请在设置中检查歌曲命名规则");
  static const std::string exists = gbk_from_utf8("当前任务已经存在");
  Ui& ui = manager.ui();
  StartResult result;

  const bool size_now = size_request == SizeRequest::at_start;
  const SongMedia media =
      resolve_song_media(manager, service, quality, song.mid, song.media_mid, song.title, size_now);
  if (media.outcome != StartOutcome::admitted) {
    result.outcome = media.outcome;
    result.failure = media.failure;
    return result;
  }
  const std::string& address = media.address;
  const SizeProbe& size = media.size;
  const QualityInfo* info = quality_info(quality);
  const std::string extension = info != nullptr ? std::string(info->file_extension) : "";

  const Settings settings = manager.settings().snapshot();
  // A name longer than the file system takes is shortened, keeping the extension.
  result.base_name = fit_base_name(
      build_base_name(settings.nametype, settings.customname, song.title, song.singer, song.album),
      extension);
  if (result.base_name.empty()) {
    // Only the extension would be left: a hidden file that every other song would collide with.
    ui.message(empty_name, {}, MessageIcon::warning);
    result.outcome = StartOutcome::empty_name;
    return result;
  }
  const std::string file_name = result.base_name + extension;
  result.path = join_folder(settings.setdir, file_name);

  // Fetched before the admission, outside the admission lock, which holds no network request:
  // the duplicate check and the task's creation only.
  std::string lyrics;
  if (settings.downlrc || settings.tags) lyrics = service.fetch_lyrics(song.id);

  std::lock_guard lock(manager.admission_mutex());
  if (manager.task_exists(settings.setdir, file_name)) {
    ui.message(exists, {}, MessageIcon::information);
    result.outcome = StartOutcome::exists;
    return result;
  }
  // The lyric file is written once the song is complete: a song that never arrives leaves none.
  if (settings.downlrc)
    manager.expect_lyric_file(result.path, lyric_file_bytes(lyrics, settings.lrccode));
  const SongOrigin origin = song_origin(song, quality, result.base_name);
  // Told before the task exists, so no step can see it finish first.
  if (settings.tags) {
    manager.tagger().expect(tag_order(result.path, origin, lyrics, service));
  } else {
    manager.tagger().forget(result.path);
  }
  const DownloadQueue::Admission admission{result.base_name, result.path, address, origin};
  if (!size_now) {
    // Its task is made, after the size request, once its slot frees.
    result.id = manager.queue().admit_waiting(admission);
    result.outcome = StartOutcome::admitted;
    return result;
  }
  const Admitted admitted = manager.queue().admit(admission, size);
  result.id = admitted.id;
  result.failure = admitted.failure;
  result.outcome = admitted.id == 0 ? StartOutcome::admit_failed : StartOutcome::admitted;
  if (admitted.id == 0) {
    manager.tagger().forget(result.path);
    manager.forget_lyric_file(result.path);
  }
  return result;
}

}  // namespace zarvex
