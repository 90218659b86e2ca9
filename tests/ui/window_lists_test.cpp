// The window's own lists: a song list shows the songs a worker handed over and gives back the
// song behind the selected row; the playlist box shows the names with the first selected.

#include <QtTest>

#include "platform/codepage.h"
#include "ui/playlist_box.h"
#include "ui/song_list.h"

using namespace zarvex;

namespace {

// Singer and album are fixed, and mid is built from the title so each row can be told apart.
// derive_quality_flags sets the quality marks from the size strings, while the APE size is always
// "0".
SongRow song(const char* title, const char* s320, const char* flac) {
  SongRow row;
  row.title = title;
  row.singer = "S";
  row.album = "A";
  row.mid = std::string("mid_") + title;
  row.size_320 = s320;
  row.size_flac = flac;
  row.size_ape = "0";
  derive_quality_flags(row);
  return row;
}

}  // namespace

class WindowListsTest : public QObject {
  Q_OBJECT

 private slots:
  void a_song_list_shows_its_songs_and_gives_back_the_selected_one() {
    SongList list;
    // The column titles are compared in GBK, the encoding the table holds its text in.
    QCOMPARE(list.table().column_titles(),
             (std::vector<std::string>{gbk_from_utf8("质量"), gbk_from_utf8("歌曲名"),
                                       gbk_from_utf8("歌手"), gbk_from_utf8("专辑")}));
    // The three songs cover the three marks: no sizes gives none, a 320 size gives hq, and a FLAC
    // size as well gives sq.
    list.arrived({song("one", "0", "0"), song("two", "9", "0"), song("three", "9", "5")});
    const std::vector<ListRow> rows = list.table().rows();
    QCOMPARE(rows.size(), std::size_t{3});
    // The quality cell is empty because quality is shown through the row's image.
    QCOMPARE(rows[1].cells, (std::vector<std::string>{"", "two", "S", "A"}));
    QCOMPARE(rows[0].image, static_cast<int>(song_mark_none));
    QCOMPARE(rows[1].image, static_cast<int>(song_mark_hq));
    QCOMPARE(rows[2].image, static_cast<int>(song_mark_sq));

    // Nothing is selected after arrival, so no song comes back.
    QVERIFY(!list.selected_song());
    list.table().set_selected(2);
    // Selected row 2 maps to the third song handed over, "mid_three".
    QCOMPARE(list.selected_song().value_or(SongRow{}).mid, std::string("mid_three"));

    // New songs replace the old ones and the selection.
    list.arrived({song("four", "0", "0")});
    QCOMPARE(list.table().row_count(), std::size_t{1});
    QCOMPARE(list.table().selected(), -1);
    QVERIFY(!list.selected_song());
    list.table().set_selected(0);
    QCOMPARE(list.selected_song().value_or(SongRow{}).title, std::string("four"));
  }

  void the_playlist_box_selects_its_first_item() {
    struct Case {
      std::vector<Playlist> playlists;
      int selected;
    };
    // The same box takes both cases in turn, so the empty case also shows that an empty arrival
    // clears the earlier rows and sets the selection to -1.
    const Case cases[] = {{{{"Folk", "3"}, {"Rock", "1"}}, 0}, {{}, -1}};
    PlaylistBox box;
    for (const Case& c : cases) {
      box.arrived(c.playlists);
      QCOMPARE(box.table().row_count(), c.playlists.size());
      for (std::size_t i = 0; i < c.playlists.size(); ++i)
        QCOMPARE(box.table().cell(i, 0), c.playlists[i].diss_name);
      QCOMPARE(box.table().selected(), c.selected);
    }
  }
};

QTEST_APPLESS_MAIN(WindowListsTest)
#include "window_lists_test.moc"
