#include "song_tags.h"

#include <fcntl.h>
#include <unistd.h>

#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace zarvex {
namespace {

enum class TagFormat { none, mp3, flac, ape };

// Key of the APEv2 item that holds the front cover: a file name, a zero byte, the picture.
const char* const kApeCover = "COVER ART (FRONT)";
const char* const kLyricsField = "LYRICS";
// The artist field: a Vorbis comment's field name, and an APEv2 item's key as APEv2 writes it
// (both compare without case).
const char* const kArtistField = "ARTIST";
const char* const kApeArtist = "Artist";

TagFormat format_of(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  std::string lower;
  for (char c : extension)
    lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == ".mp3") return TagFormat::mp3;
  if (lower == ".flac") return TagFormat::flac;
  if (lower == ".ape") return TagFormat::ape;
  return TagFormat::none;
}

TagLib::String utf8(const std::string& text) {
  return TagLib::String(text, TagLib::String::UTF8);
}

TagLib::ByteVector bytes(const std::string& data) {
  return TagLib::ByteVector(data.data(), static_cast<unsigned int>(data.size()));
}

std::string text_of(const TagLib::String& text) {
  return text.to8Bit(true);
}

std::string data_of(const TagLib::ByteVector& data) {
  return std::string(data.data(), data.size());
}

// TagLib takes any bytes for an MP3 or APE file and would put a tag before or after them; a
// song is only tagged when its first frame or header says what sound it holds.
bool has_sound(TagLib::File& file) {
  return file.isValid() && file.audioProperties() != nullptr &&
         file.audioProperties()->sampleRate() > 0;
}

// Every singer, each one value.
TagLib::StringList artists_of(const SongTags& tags) {
  TagLib::StringList artists;
  if (!tags.artist.empty()) artists.append(utf8(tags.artist));
  for (const std::string& artist : tags.more_artists)
    artists.append(utf8(artist));
  return artists;
}

// Title, album and comment; each format sets its artist values itself.
void set_common(TagLib::Tag& tag, const SongTags& tags) {
  tag.setTitle(utf8(tags.title));
  tag.setAlbum(utf8(tags.album));
  tag.setComment(utf8(tags.comment));
}

// `properties` are the tag's own (its format's properties(), which TagLib does not reach
// through the base class): they give the artist values one by one, where artist() joins them.
void read_common(TagLib::Tag& tag, const TagLib::PropertyMap& properties, SongTags& tags) {
  tags.title = text_of(tag.title());
  tags.album = text_of(tag.album());
  tags.comment = text_of(tag.comment());
  const auto found = properties.find("ARTIST");
  const TagLib::StringList artists =
      found == properties.end() ? TagLib::StringList() : found->second;
  for (auto it = artists.begin(); it != artists.end(); ++it) {
    if (it == artists.begin())
      tags.artist = text_of(*it);
    else
      tags.more_artists.push_back(text_of(*it));
  }
}

void set_id3v2(TagLib::ID3v2::Tag& tag, const SongTags& tags) {
  set_common(tag, tags);
  tag.removeFrames("TPE1");
  if (const TagLib::StringList artists = artists_of(tags); !artists.isEmpty()) {
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame("TPE1", TagLib::String::UTF8);
    frame->setText(artists);
    tag.addFrame(frame);
  }
  tag.removeFrames("USLT");
  if (!tags.lyrics.empty()) {
    auto* lyrics = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
    lyrics->setLanguage("chi");
    lyrics->setText(utf8(tags.lyrics));
    tag.addFrame(lyrics);
  }
  tag.removeFrames("APIC");
  if (!tags.cover.empty()) {
    auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
    picture->setTextEncoding(TagLib::String::UTF8);
    picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    picture->setMimeType("image/jpeg");
    picture->setPicture(bytes(tags.cover));
    tag.addFrame(picture);
  }
}

std::string write_mp3(const std::string& path, const SongTags& tags) {
  TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Fast);
  if (!has_sound(file)) return "not an MP3 stream";
  set_id3v2(*file.ID3v2Tag(true), tags);
  // Only the ID3v2.4 tag: an ID3v1 tag cannot hold these texts.
  if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4,
                 TagLib::File::DoNotDuplicate))
    return "cannot save the ID3v2 tag";
  return {};
}

std::string write_flac(const std::string& path, const SongTags& tags) {
  TagLib::FLAC::File file(path.c_str(), false);
  if (!file.isValid()) return "not a FLAC stream";
  TagLib::Ogg::XiphComment* comment = file.xiphComment(true);
  set_common(*comment, tags);
  comment->removeFields(kArtistField);
  for (const TagLib::String& artist : artists_of(tags))
    comment->addField(kArtistField, artist, false);
  comment->removeFields(kLyricsField);
  if (!tags.lyrics.empty()) comment->addField(kLyricsField, utf8(tags.lyrics), true);
  file.removePictures();
  if (!tags.cover.empty()) {
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType("image/jpeg");
    picture->setData(bytes(tags.cover));
    file.addPicture(picture);
  }
  if (!file.save()) return "cannot save the FLAC metadata";
  return {};
}

std::string tag_ape(TagLib::APE::File& file, const SongTags& tags) {
  if (!has_sound(file)) return "not an APE stream";
  TagLib::APE::Tag* tag = file.APETag(true);
  set_common(*tag, tags);
  tag->removeItem(kApeArtist);
  if (const TagLib::StringList artists = artists_of(tags); !artists.isEmpty())
    tag->setItem(kApeArtist, TagLib::APE::Item(kApeArtist, artists));
  tag->removeItem(kLyricsField);
  if (!tags.lyrics.empty()) tag->addValue(kLyricsField, utf8(tags.lyrics), true);
  tag->removeItem(kApeCover);
  if (!tags.cover.empty()) {
    TagLib::ByteVector value("cover.jpg");
    value.append('\0');
    value.append(bytes(tags.cover));
    tag->setData(kApeCover, value);
  }
  if (!file.save()) return "cannot save the APE tag";
  return {};
}

std::string write_ape(const std::string& path, const SongTags& tags) {
  TagLib::APE::File file(path.c_str(), true, TagLib::AudioProperties::Fast);
  return tag_ape(file, tags);
}

// An APE song without tags gets its APEv2 tag after the stream, so it is tagged in place and a
// failure cuts it back to its downloaded size: the same guarantee as the copy, without copying
// 20-40 MB. Nothing when the song has tags already: those are rewritten in a copy.
std::optional<std::string> tag_untagged_ape(const std::string& path, const SongTags& tags) {
  std::uintmax_t size = 0;
  std::string error;
  {
    TagLib::APE::File file(path.c_str(), true, TagLib::AudioProperties::Fast);
    if (!file.isValid() || file.hasAPETag() || file.hasID3v1Tag()) return std::nullopt;
    std::error_code ec;
    size = std::filesystem::file_size(path, ec);
    if (ec) return "cannot read the song's size: " + ec.message();
    error = tag_ape(file, tags);
  }
  std::error_code ec;
  if (!error.empty()) std::filesystem::resize_file(path, size, ec);
  return error;
}

// Copies `count` bytes from `in` to `out`; false when fewer could be read or written.
bool copy_bytes(std::istream& in, std::ostream& out, std::uintmax_t count) {
  std::vector<char> buffer(1 << 20);
  while (count > 0) {
    const auto chunk = static_cast<std::streamsize>(std::min<std::uintmax_t>(count, buffer.size()));
    if (!in.read(buffer.data(), chunk) || !out.write(buffer.data(), chunk)) return false;
    count -= static_cast<std::uintmax_t>(chunk);
  }
  return static_cast<bool>(out.flush());
}

// An MP3 song's copy made in one pass: its ID3v2.4 tag (the song's own ID3v2 tag with our fields
// set, or a new one) and then the song's bytes after its old ID3v2 tag, leaving out an ID3v1 tag
// as TagLib's save leaves it out. Saving into a copy of the whole song would write the song twice,
// as TagLib moves every byte after a tag that grows. Nothing when the song holds tags elsewhere
// (an APE tag, an ID3v2 tag after other bytes): TagLib saves those in a copy.
std::optional<std::string> write_mp3_copy(const std::string& path, const std::string& copy,
                                          const SongTags& tags) {
  TagLib::FileStream stream(path.c_str(), true);
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                          TagLib::AudioProperties::Fast);
  if (!has_sound(file)) return "not an MP3 stream";
  if (file.hasAPETag()) return std::nullopt;
  std::uintmax_t start = 0;
  if (file.hasID3v2Tag()) {
    file.seek(0);
    if (file.readBlock(3) != TagLib::ID3v2::Header::fileIdentifier()) return std::nullopt;
    start = file.ID3v2Tag()->header()->completeTagSize();
  }
  const long length = file.length() - (file.hasID3v1Tag() ? 128 : 0);
  if (length < 0 || start > static_cast<std::uintmax_t>(length)) return std::nullopt;
  const auto end = static_cast<std::uintmax_t>(length);
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  set_id3v2(*tag, tags);
  // As TagLib's save does, a tag left empty is not written.
  const TagLib::ByteVector rendered =
      tag->isEmpty() ? TagLib::ByteVector() : tag->render(TagLib::ID3v2::v4);

  std::ifstream in(path, std::ios::binary);
  std::ofstream out(copy, std::ios::binary | std::ios::trunc);
  if (!out.write(rendered.data(), rendered.size())) return "cannot write beside the song";
  in.seekg(static_cast<std::streamoff>(start));
  if (!copy_bytes(in, out, end - start)) return "cannot copy the song's frames";
  return std::string();
}

// Where a FLAC song's frames begin: after "fLaC" and its metadata blocks (each a 4-byte header
// with the last-block flag and a 24-bit length). 0 when the file does not read so.
std::uintmax_t flac_frames_start(std::ifstream& in) {
  char magic[4];
  if (!in.read(magic, 4) || std::string_view(magic, 4) != "fLaC") return 0;
  std::uintmax_t at = 4;
  for (;;) {
    unsigned char header[4];
    if (!in.read(reinterpret_cast<char*>(header), 4)) return 0;
    const std::uintmax_t length = (std::uintmax_t{header[1]} << 16) | (header[2] << 8) | header[3];
    at += 4 + length;
    if (header[0] & 0x80) return at;
    in.seekg(static_cast<std::streamoff>(at));
  }
}

// A FLAC song's copy made in one pass: TagLib tags a file holding only the song's metadata, and
// the frames follow it unread by TagLib, instead of a copy that TagLib then rewrites to insert
// the tags before the frames.
std::string write_flac_copy(const std::string& path, const std::string& copy,
                            const SongTags& tags) {
  std::ifstream in(path, std::ios::binary);
  const std::uintmax_t start = flac_frames_start(in);
  if (start == 0) return "not a FLAC stream";
  std::string head(static_cast<std::size_t>(start), '\0');
  in.seekg(0);
  if (!in.read(head.data(), static_cast<std::streamsize>(head.size())))
    return "cannot read the song";
  {
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    if (!(out << head)) return "cannot write beside the song";
  }
  if (std::string error = write_flac(copy, tags); !error.empty()) return error;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size < start) return "cannot read the song's size";
  std::ofstream out(copy, std::ios::binary | std::ios::app);
  if (!copy_bytes(in, out, size - start)) return "cannot copy the song's frames";
  return {};
}

// True when the file's bytes are on the disk.
bool synced(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = ::fsync(fd) == 0;
  ::close(fd);
  return done;
}

}  // namespace

std::string write_song_tags(const std::string& path, const SongTags& tags) {
  const TagFormat format = format_of(path);
  if (format == TagFormat::none) return "no tag format for this file name";
  if (format == TagFormat::ape) {
    if (std::optional<std::string> error = tag_untagged_ape(path, tags)) return *error;
  }
  const std::filesystem::path final_path(path);
  std::filesystem::path copy = final_path.parent_path() / ".";  // ".NAME.tagging" beside it
  copy += final_path.filename();
  copy += ".tagging";
  std::error_code ec;
  std::optional<std::string> one_pass;
  if (format == TagFormat::flac) one_pass = write_flac_copy(path, copy.string(), tags);
  if (format == TagFormat::mp3) one_pass = write_mp3_copy(path, copy.string(), tags);
  std::string error;
  if (one_pass) {
    error = *one_pass;
  } else {
    // The whole song copied, then TagLib saves into the copy.
    std::filesystem::copy_file(final_path, copy, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec)
      error = "cannot copy the song: " + ec.message();
    else
      error = format == TagFormat::mp3 ? write_mp3(copy.string(), tags)
                                       : write_ape(copy.string(), tags);
  }
  // The copy is on the disk before it takes the song's name: a crash leaves the song or its
  // tagged copy, never a file the rename got ahead of.
  if (error.empty() && !synced(copy)) error = "cannot write the tagged copy to disk";
  if (error.empty() && std::rename(copy.c_str(), final_path.c_str()) != 0)
    error = "cannot replace the song with its tagged copy";
  if (!error.empty()) std::filesystem::remove(copy, ec);
  return error;
}

bool read_song_tags(const std::string& path, SongTags& tags) {
  tags = SongTags{};
  switch (format_of(path)) {
    case TagFormat::mp3: {
      TagLib::MPEG::File file(path.c_str(), false);
      TagLib::ID3v2::Tag* tag = file.isValid() ? file.ID3v2Tag(false) : nullptr;
      if (tag == nullptr) return file.isValid();
      read_common(*tag, tag->properties(), tags);
      const TagLib::ID3v2::FrameList lyrics = tag->frameList("USLT");
      if (!lyrics.isEmpty()) tags.lyrics = text_of(lyrics.front()->toString());
      const TagLib::ID3v2::FrameList pictures = tag->frameList("APIC");
      if (!pictures.isEmpty()) {
        tags.cover =
            data_of(static_cast<TagLib::ID3v2::AttachedPictureFrame*>(pictures.front())->picture());
      }
      return true;
    }
    case TagFormat::flac: {
      TagLib::FLAC::File file(path.c_str(), false);
      if (!file.isValid()) return false;
      if (TagLib::Ogg::XiphComment* comment = file.xiphComment(false)) {
        read_common(*comment, comment->properties(), tags);
        const TagLib::Ogg::FieldListMap& fields = comment->fieldListMap();
        if (fields.contains(kLyricsField)) tags.lyrics = text_of(fields[kLyricsField].front());
      }
      const TagLib::List<TagLib::FLAC::Picture*> pictures = file.pictureList();
      if (!pictures.isEmpty()) tags.cover = data_of(pictures.front()->data());
      return true;
    }
    case TagFormat::ape: {
      TagLib::APE::File file(path.c_str(), false);
      if (!file.isValid()) return false;
      if (TagLib::APE::Tag* tag = file.APETag(false)) {
        read_common(*tag, tag->properties(), tags);
        const TagLib::APE::ItemListMap& items = tag->itemListMap();
        if (items.contains(kLyricsField)) tags.lyrics = text_of(items[kLyricsField].toString());
        if (items.contains(kApeCover)) {
          const std::string value = data_of(items[kApeCover].binaryData());
          const auto zero = value.find('\0');
          if (zero != std::string::npos) tags.cover = value.substr(zero + 1);
        }
      }
      return true;
    }
    case TagFormat::none:
      break;
  }
  return false;
}

}  // namespace zarvex
