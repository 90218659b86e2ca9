// What tagging adds to a finished song: write_song_tags on songs of the stand-in's sizes (a 128k
// MP3 of 3-6 MB, FLAC and APE of 20-40 MB) with a 300 × 300 cover and a lyric text, the whole
// step timed as a finished download pays it (the copy beside the song, the tags, the rename).
// The cover request is not timed: one per album, on the tagger's thread. Each row's time is per
// song; the aim is under 50 ms.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cover_picture.h"
#include "media_host.h"
#include "tags/song_tags.h"

namespace {

namespace fs = std::filesystem;

std::string media(const std::string& name) {
  std::string bytes(static_cast<std::size_t>(zarvex::standin::media_file_size(name)), '\0');
  zarvex::standin::media_file_bytes(name, 0, bytes.data(), bytes.size());
  return bytes;
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

zarvex::SongTags song_tags() {
  zarvex::SongTags tags;
  tags.title = "雨后的城市";
  tags.artist = "林晓雨";
  tags.album = "雨后的城市";
  tags.comment = "1000001";
  for (int line = 0; line < 40; ++line)
    tags.lyrics += "[00:" + std::to_string(10 + line) + ".00]雨后的城市 霓虹在水里摇晃\n";
  tags.cover = zarvex::standin::cover_jpeg("003Zarvex0001");
  return tags;
}

void tag_song(benchmark::State& state, const std::string& media_name,
              const std::string& extension) {
  const fs::path folder =
      fs::temp_directory_path() / ("zarvex_tags_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / ("song" + extension)).string();
  const std::string pristine = media(media_name);
  const zarvex::SongTags tags = song_tags();
  for (auto _ : state) {
    state.PauseTiming();
    write(path, pristine);  // the song as the download left it
    state.ResumeTiming();
    const std::string error = zarvex::write_song_tags(path, tags);
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  state.counters["MB"] = static_cast<double>(pristine.size()) / 1e6;
  fs::remove_all(folder);
}

void mp3_128(benchmark::State& state) {
  tag_song(state, "M500benchsong.mp3", ".mp3");
}
void flac(benchmark::State& state) {
  tag_song(state, "F000benchsong.flac", ".flac");
}
void ape(benchmark::State& state) {
  tag_song(state, "A000benchsong.ape", ".ape");
}

BENCHMARK(mp3_128)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(flac)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ape)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
