#pragma once
// Column widths of the window's lists; width 0 hides a column that carries data for the
// program (the task number). The named column (song or file name) takes what the list's box
// leaves, so no list scrolls sideways; a longer name ends in "…" with the whole text in its
// tooltip.

#include <vector>

namespace zarvex {

// 质量, 歌曲名, 歌手, 专辑: both song lists (ui/song_list.h).
inline const std::vector<int> song_list_widths = {50, 150, 110, 120};
inline constexpr int song_list_name_column = 1;

// 编号, 文件名, 状态, 大小, 下载进度, 下载ID
inline const std::vector<int> download_list_widths = {40, 170, 70, 60, 90, 0};
inline constexpr int download_list_name_column = 1;
// 编号, 歌曲名, 文件大小, 文件格式, 是否有歌词
inline const std::vector<int> finished_list_widths = {40, 120, 70, 70, 80};
inline constexpr int finished_list_name_column = 1;

}  // namespace zarvex
