#include "audio_streams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "hashes.h"

namespace zarvex::standin {
namespace {

// Copies the part of the structure bytes [start, start + n) that falls into the window
// [offset, offset + length) of out.
void overlay(std::uint64_t start, const std::uint8_t* bytes, std::size_t n, std::uint64_t offset,
             char* out, std::size_t length) {
  const std::uint64_t from = std::max(start, offset);
  const std::uint64_t to = std::min<std::uint64_t>(start + n, offset + length);
  if (from >= to) return;
  std::memcpy(out + (from - offset), bytes + (from - start), static_cast<std::size_t>(to - from));
}

void put_le(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_be(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    at[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// --- MP3: constant-length frames, 44.1 kHz stereo, no padding, no CRC.

constexpr std::size_t kMp3Structure = 4 + 32;  // header and the stereo side information

std::size_t mp3_frame_length(AudioFormat format) {
  return format == AudioFormat::mp3_128 ? 417 : 1044;  // 144 * bit rate / 44100
}

void lay_mp3(AudioFormat format, std::uint64_t offset, char* out, std::size_t length) {
  std::array<std::uint8_t, kMp3Structure> frame{};
  frame[0] = 0xFF;
  frame[1] = 0xFB;                                          // MPEG-1, Layer III, no CRC
  frame[2] = format == AudioFormat::mp3_128 ? 0x90 : 0xE0;  // bit rate; 44.1 kHz
  // Side information all zero: no granule codes a value, so the frame decodes to silence.
  const std::size_t n = mp3_frame_length(format);
  for (std::uint64_t f = offset / n; f * n < offset + length; ++f)
    overlay(f * n, frame.data(), frame.size(), offset, out, length);
}

// --- FLAC: 4096-sample frames, 16-bit stereo, verbatim subframes.

constexpr std::size_t kFlacHead = 4 + 4 + 34;  // "fLaC", block header, STREAMINFO
constexpr std::uint64_t kFlacBlock = 4096;
constexpr std::size_t kFlacFrameBase = 4 + 1 + 2 * (1 + 2 * kFlacBlock) + 2;  // + number bytes

std::uint64_t flac_frame_start(std::uint64_t n) {
  return kFlacHead + n * (kFlacFrameBase + 1) + (n > 0x80 ? n - 0x80 : 0) +
         (n > 0x800 ? n - 0x800 : 0);
}

std::uint64_t flac_frame_at(std::uint64_t offset) {
  if (offset < flac_frame_start(0x80)) return (offset - kFlacHead) / (kFlacFrameBase + 1);
  if (offset < flac_frame_start(0x800))
    return 0x80 + (offset - flac_frame_start(0x80)) / (kFlacFrameBase + 2);
  return 0x800 + (offset - flac_frame_start(0x800)) / (kFlacFrameBase + 3);
}

constexpr std::uint64_t kFlacMostFrames = 0xFFFF;

std::uint8_t crc8(const std::uint8_t* data, std::size_t n) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int b = 0; b < 8; ++b)
      crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

std::uint16_t crc16(const std::uint8_t* data, std::size_t n) {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
      for (int b = 0; b < 8; ++b)
        crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
      t[i] = crc;
    }
    return t;
  }();
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < n; ++i)
    crc = static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
  return crc;
}

void make_flac_frame(std::uint64_t n, std::uint64_t seed, std::vector<std::uint8_t>& frame) {
  frame.clear();
  // 4096 samples, 44.1 kHz, stereo, 16 bit.
  for (std::uint8_t byte : {0xFF, 0xF8, 0xC9, 0x18})
    frame.push_back(byte);
  if (n < 0x80) {
    frame.push_back(static_cast<std::uint8_t>(n));
  } else if (n < 0x800) {
    frame.push_back(static_cast<std::uint8_t>(0xC0 | (n >> 6)));
    frame.push_back(static_cast<std::uint8_t>(0x80 | (n & 0x3F)));
  } else {
    frame.push_back(static_cast<std::uint8_t>(0xE0 | (n >> 12)));
    frame.push_back(static_cast<std::uint8_t>(0x80 | ((n >> 6) & 0x3F)));
    frame.push_back(static_cast<std::uint8_t>(0x80 | (n & 0x3F)));
  }
  frame.push_back(crc8(frame.data(), frame.size()));
  for (std::uint64_t channel = 0; channel < 2; ++channel) {
    frame.push_back(0x02);  // a verbatim subframe
    for (std::uint64_t i = 0; i < kFlacBlock; i += 8) {
      std::uint64_t bits = mix(seed ^ (((n * 2 + channel) << 12) | i));
      for (int k = 0; k < 8; ++k, bits >>= 3) {
        // Noise of a few steps around zero: as good as silence to the ear.
        const auto sample = static_cast<std::uint16_t>(static_cast<int>(bits & 7) - 4);
        frame.push_back(static_cast<std::uint8_t>(sample >> 8));
        frame.push_back(static_cast<std::uint8_t>(sample));
      }
    }
  }
  const std::uint16_t crc = crc16(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  frame.push_back(static_cast<std::uint8_t>(crc));
}

void lay_flac(std::int64_t size, std::uint64_t seed, std::uint64_t offset, char* out,
              std::size_t length) {
  const std::uint64_t frames = flac_frame_at(static_cast<std::uint64_t>(size));
  if (offset < kFlacHead) {
    std::array<std::uint8_t, kFlacHead> head{'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
    std::uint8_t* info = head.data() + 8;
    put_be(info, kFlacBlock, 2);
    put_be(info + 2, kFlacBlock, 2);
    // Frame sizes unknown (0), then rate, channels - 1, bits - 1 and the sample count.
    put_be(info + 10,
           (std::uint64_t{44100} << 44) | (std::uint64_t{1} << 41) | (std::uint64_t{15} << 36) |
               (frames * kFlacBlock),
           8);
    overlay(0, head.data(), head.size(), offset, out, length);
  }
  thread_local std::vector<std::uint8_t> frame;
  const std::uint64_t end = offset + length;
  for (std::uint64_t n = offset < kFlacHead ? 0 : flac_frame_at(offset);
       n < frames && flac_frame_start(n) < end; ++n) {
    make_flac_frame(n, seed, frame);
    overlay(flac_frame_start(n), frame.data(), frame.size(), offset, out, length);
  }
}

// --- APE: Monkey's Audio 3.99, 73728 blocks of 16-bit stereo per frame.

constexpr std::size_t kApeHead = 52 + 24;  // descriptor and header
constexpr std::uint64_t kApeFrameBytes = 65536;
constexpr std::uint64_t kApeBlocksPerFrame = 73728;

std::uint64_t ape_frames(std::int64_t size) {
  return (static_cast<std::uint64_t>(size) - kApeHead) / (kApeFrameBytes + 4);
}

// The check value of a frame of silence: CRC-32 of its decoded bytes (all zero), shifted right
// by one as the format stores it.
std::uint32_t ape_silence_crc() {
  static const std::uint32_t value = [] {
    const std::vector<Bytef> silence(kApeBlocksPerFrame * 4, 0);
    return static_cast<std::uint32_t>(
               crc32(0, silence.data(), static_cast<uInt>(silence.size()))) >>
           1;
  }();
  return value;
}

void lay_ape(std::int64_t size, std::uint64_t offset, char* out, std::size_t length) {
  const std::uint64_t frames = ape_frames(size);
  const std::uint64_t table = frames * 4;
  const std::uint64_t first_frame = kApeHead + table;
  if (offset < kApeHead) {
    std::array<std::uint8_t, kApeHead> head{'M', 'A', 'C', ' '};
    put_le(&head[4], 3990, 2);
    put_le(&head[8], 52, 4);
    put_le(&head[12], 24, 4);
    put_le(&head[16], table, 4);
    put_le(&head[20], 0, 4);  // no stored WAV header: the decoder makes one
    put_le(&head[24], frames * kApeFrameBytes, 4);
    std::uint8_t* header = &head[52];
    put_le(header, 2000, 2);    // "normal" compression
    put_le(header + 2, 32, 2);  // the decoder creates the WAV header
    put_le(header + 4, kApeBlocksPerFrame, 4);
    put_le(header + 8, kApeBlocksPerFrame, 4);  // the last frame is full too
    put_le(header + 12, frames, 4);
    put_le(header + 16, 16, 2);
    put_le(header + 18, 2, 2);
    put_le(header + 20, 44100, 4);
    overlay(0, head.data(), head.size(), offset, out, length);
  }
  const std::uint64_t end = offset + length;
  if (offset < first_frame) {
    // The seek table: each frame's offset in the file.
    for (std::uint64_t i = offset < kApeHead ? 0 : (offset - kApeHead) / 4;
         i < frames && kApeHead + i * 4 < end; ++i) {
      std::uint8_t entry[4];
      put_le(entry, first_frame + i * kApeFrameBytes, 4);
      overlay(kApeHead + i * 4, entry, 4, offset, out, length);
    }
  }
  std::array<std::uint8_t, 12> start{};
  put_le(&start[0], ape_silence_crc() | 0x80000000u, 4);  // the top bit: frame flags follow
  put_le(&start[4], 3, 4);                                // left and right channels silent
  for (std::uint64_t f = offset < first_frame ? 0 : (offset - first_frame) / kApeFrameBytes;
       f < frames && first_frame + f * kApeFrameBytes < end; ++f)
    overlay(first_frame + f * kApeFrameBytes, start.data(), start.size(), offset, out, length);
}

}  // namespace

std::int64_t audio_stream_size(AudioFormat format, std::int64_t wanted) {
  const auto want = static_cast<std::uint64_t>(std::max<std::int64_t>(wanted, 0));
  switch (format) {
    case AudioFormat::mp3_128:
    case AudioFormat::mp3_320: {
      const std::uint64_t n = mp3_frame_length(format);
      return static_cast<std::int64_t>(std::max<std::uint64_t>(1, want / n) * n);
    }
    case AudioFormat::flac: {
      std::uint64_t frames = want < flac_frame_start(1) ? 1 : flac_frame_at(want);
      frames = std::min(frames, kFlacMostFrames);
      return static_cast<std::int64_t>(flac_frame_start(frames));
    }
    case AudioFormat::ape: {
      const std::uint64_t frames =
          want < kApeHead ? 1
                          : std::max<std::uint64_t>(1, (want - kApeHead) / (kApeFrameBytes + 4));
      return static_cast<std::int64_t>(kApeHead + frames * (kApeFrameBytes + 4));
    }
  }
  return wanted;
}

void lay_audio_stream(AudioFormat format, std::int64_t size, std::uint64_t seed,
                      std::uint64_t offset, char* out, std::size_t length) {
  switch (format) {
    case AudioFormat::mp3_128:
    case AudioFormat::mp3_320:
      lay_mp3(format, offset, out, length);
      return;
    case AudioFormat::flac:
      lay_flac(size, seed, offset, out, length);
      return;
    case AudioFormat::ape:
      lay_ape(size, offset, out, length);
      return;
  }
}

}  // namespace zarvex::standin
