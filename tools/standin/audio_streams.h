#pragma once
// The audio layouts of the media host's song files: real MP3, FLAC and APE streams of (nearly)
// silent sound, laid over the host's pseudo-random filler so that every file still differs
// from its neighbours at every offset. Players and tag libraries take them as what their
// extension says; a download can still be checked byte for byte anywhere in the file.
//
// MP3: MPEG-1 Layer III frames whose side information codes no sound; the rest of each frame
// is ancillary data (the filler). FLAC: a STREAMINFO block and frames of 4096 verbatim stereo
// samples of quiet noise, each with its CRCs. APE: a Monkey's Audio 3.99 descriptor, header and
// seek table, and frames that each say "stereo silence" before their filler.

#include <cstddef>
#include <cstdint>

namespace zarvex::standin {

enum class AudioFormat { mp3_128, mp3_320, flac, ape };

// The largest stream size of the format that is not above `wanted` (at least one frame).
std::int64_t audio_stream_size(AudioFormat format, std::int64_t wanted);

// Overwrites out[0 .. length) — the bytes [offset, offset + length) of a stream of `size`
// bytes, already holding the filler — with the stream's structure at those offsets. `seed`
// varies the FLAC noise between files.
void lay_audio_stream(AudioFormat format, std::int64_t size, std::uint64_t seed,
                      std::uint64_t offset, char* out, std::size_t length);

}  // namespace zarvex::standin
