#include "download/download_start.h"

#include "download/file_naming.h"
#include "download/lyric_file.h"
#include "queue/song_origin.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "service/quality.h"
#include "text/text_codecs.h"

namespace zarvex {

StartOutcome probe_song_size(DownloadManager& manager, SongService& service,
                             const std::string& address, SizeProbe& size) {
  static const std::string cannot_download =
      gbk_from_utf8("当前选择歌曲无法下载，可能是QQ音乐服务器认证问题");
  size = service.probe_size(address);
  if (size.content_length_code() == -1) {
    manager.ui().message(cannot_download, {}, MessageIcon::information);
    return StartOutcome::cannot_download;
  }
  // A HEAD answer without a size (or no request at all) does not stop the download: the
  // engine asks with its own size request, as it does for an address alone.
  if (size.content_length_code() <= 0) size = manager.probe_size(address);
  return StartOutcome::admitted;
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
    return result;
  }
  result.address = media.address;
  if (result.address.empty()) {
    ui.message(no_address);
    return result;
  }
  result.outcome = ask_size ? probe_song_size(manager, service, result.address, result.size)
                            : StartOutcome::admitted;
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
  const std::string lyric_path = join_folder(settings.setdir, result.base_name + ".lrc");

  // Fetched before the admission so that the lyric file lies beside the song before the song
  // can be listed as finished; the request stays outside the admission lock, which holds no
  // network request: the duplicate check, the lyric write and the task's creation only.
  std::string lyrics;
  if (settings.downlrc || settings.tags) lyrics = service.fetch_lyrics(song.id);

  std::lock_guard lock(manager.admission_mutex());
  if (manager.task_exists(settings.setdir, file_name)) {
    ui.message(exists, {}, MessageIcon::information);
    result.outcome = StartOutcome::exists;
    return result;
  }
  if (settings.downlrc) write_file(lyric_path, lyric_file_bytes(lyrics, settings.lrccode));
  const std::string note =
      encode_song_origin({quality, song.id, song.mid, song.media_mid, result.base_name, song.title,
                          song.singer, song.album, song.album_mid});
  // Told before the task exists, so no tick can see it finish first.
  if (settings.tags) {
    manager.tagger().expect(TagOrder{result.path, song.title, song.singer, song.album, song.id,
                                     lyrics, service.cover_address(song.album_mid),
                                     service.cover_transport()});
  } else {
    manager.tagger().forget(result.path);
  }
  if (!size_now) {
    // Its task is made, after the size request, once its slot frees.
    result.task = manager.admit_waiting_song(address, result.path, result.base_name, note);
    result.outcome = StartOutcome::admitted;
    return result;
  }
  const bool start_now = manager.count_running_tasks() < settings.downnum;
  result.task = manager.admit_task(address, size, result.path, result.base_name, start_now, note);
  result.outcome = result.task == -1 ? StartOutcome::admit_failed : StartOutcome::admitted;
  if (result.task == -1) manager.tagger().forget(result.path);
  return result;
}

}  // namespace zarvex
