/*
 * Drives MemoryLibrary with PE32 images made by PeImageBuilder, with CallLog in place of running
 * the loaded code, so every entry-point or function call appears as a recorded address and
 * argument list. The tests cover rejection of malformed files, relocation by the load delta,
 * mapping without execute permission, export lookup by name and ordinal, and import binding
 * through a resolver. They also cover entry-point calls on load, unload and reload, moving
 * ownership, and the limits of call_address. A failed load must leave no mapping, no entry point
 * and no calls.
 */
#include "program_image/memory_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "call_log.h"
#include "pe_image_builder.h"

namespace zarvex {
namespace {

using test::CallLog;
using test::PeImageBuilder;

constexpr std::uint32_t section_rva = 0x1000;
constexpr std::uint32_t section_size = 0x2000;

// A DLL with one 8 KiB section at 0x1000 and nothing else.
PeImageBuilder plain_library() {
  PeImageBuilder builder;
  builder.add_section(section_rva, section_size);
  return builder;
}

// Reads four mapped bytes at rva in host order. It returns 0 when those bytes would end past the
// mapped image, instead of reading outside it.
std::uint32_t mapped32(const MemoryLibrary& library, std::uint32_t rva) {
  const auto image = library.mapped_image();
  std::uint32_t value = 0;
  if (rva + 4 <= image.size()) std::memcpy(&value, image.data() + rva, 4);
  return value;
}

TEST(MemoryLibraryTest, MalformedImagesLoadAsZero) {
  struct Case {
    const char* what;
    std::function<void(PeImageBuilder&)> edit_builder;
    std::function<void(std::vector<std::uint8_t>&)> edit_file;
    bool loads;
  };
  const auto nothing = [](auto&) {};
  const auto file_byte = [](std::size_t at, std::uint8_t value) {
    return [=](std::vector<std::uint8_t>& file) { file[at] = value; };
  };
  // Writes value little-endian, the byte order of every PE field.
  const auto file_word = [](std::size_t at, std::uint32_t value) {
    return [=](std::vector<std::uint8_t>& file) {
      for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
  };
  // The well-formed row shows that each edit alone causes its rejection. Offsets assume e_lfanew
  // 0x40 and a file of 0x400 header bytes plus the 0x2000-byte section, 0x2400 in all. For
  // example, e_lfanew 0x2400 - 247 puts the end of the 248-byte NT headers at 0x2401, one byte
  // past the file.
  const std::vector<Case> cases = {
      {"well-formed", nothing, nothing, true},
      {"shorter than a DOS header", nothing, [](auto& file) { file.resize(63); }, false},
      {"no MZ", nothing, file_byte(1, 'X'), false},
      {"e_lfanew + 248 past the end", nothing, file_word(0x3C, 0x2400 - 247), false},
      {"negative e_lfanew", nothing, file_word(0x3C, 0xFFFFFF00u), false},
      {"signature not PE", nothing, file_byte(0x41, 'F'), false},
      {"signature without zero bytes", nothing, file_byte(0x42, 1), false},
      {"not an executable image", [](auto& b) { b.characteristics = 0x2100; }, nothing, false},
      {"section table past the end", nothing,
       [](auto& file) {
         // Bytes 0x46-0x47 hold the section count (e_lfanew + 6): 255 headers of 40 bytes starting
         // at 0x138 end at 0x2910, past the 0x2400-byte file.
         file[0x46] = 0xFF;
         file[0x47] = 0x00;
       },
       false},
      {"section alignment 0", [](auto& b) { b.section_alignment = 0; }, nothing, false},
      {"section bytes past the end of the file", nothing,
       [](auto& file) { file[0x40 + 248 + 16 + 2] = 0x01; }, false},
      {"image larger than any library", [](auto& b) { b.size_of_image = 0x40000000; }, nothing,
       false},
      {"image smaller than its headers",
       [](auto& b) {
         // With no sections, SizeOfImage 0x100 is below the 0x400 of headers the builder declares.
         b.sections.clear();
         b.size_of_image = 0x100;
       },
       nothing, false},
      {"relocation block of size 0 would never advance",
       [](auto& b) {
         // The block at 0x1800 names page 0x1000, but its size field at 0x1804 stays zero.
         b.put32(0x1800, 0x1000);
         b.directories[5] = {0x1800, 16};
       },
       nothing, false},
      {"relocation block longer than its directory",
       [](auto& b) {
         b.put32(0x1800, 0x1000);
         // The block claims 64 bytes while the directory grants only 16.
         b.put32(0x1804, 64);
         b.directories[5] = {0x1800, 16};
       },
       nothing, false},
      {"relocation directory past the image",
       [](auto& b) {
         // 0x2FF0 + 0x100 ends at 0x30F0, past the 0x3000-byte image.
         b.directories[5] = {0x2FF0, 0x100};
       },
       nothing, false},
      {"relocation target past the image",
       [](auto& b) {
         // Entry 0x3FFE is a HIGHLOW at offset 0xFFE of page 0x2000; its four bytes at 0x2FFE end
         // at 0x3002, two past the image.
         b.add_relocations(0x1800, {{0x2000, {0x3FFE}}});
       },
       nothing, false},
      {"import descriptor past the image",
       [](auto& b) {
         b.directories[1] = {0x7FFFFFF0, 20};
       },
       nothing, false},
      {"import library name without its end",
       [](auto& b) {
         // The last 16 image bytes are all 'A', so a name starting at 0x2FF0 reaches the image end
         // without a zero.
         for (std::uint32_t at = 0x2FF0; at < 0x3000; ++at)
           b.put8(at, 'A');
         // Descriptor fields +12 and +16 hold the name and thunk-table addresses, as add_imports
         // writes them.
         b.put32(0x1800 + 12, 0x2FF0);
         b.put32(0x1800 + 16, 0x1900);
         b.put32(0x1900, 0x1A00);
         // 40 bytes cover this descriptor and a zeroed one that ends the list.
         b.directories[1] = {0x1800, 40};
       },
       nothing, false},
      {"import name record past the image",
       [](auto& b) {
         b.put_text(0x1A00, "x.dll");
         b.put32(0x1800 + 12, 0x1A00);
         b.put32(0x1800 + 16, 0x1900);
         // Bit 31 is clear, so this thunk is read as the address of a name record, and that record
         // lies past the image.
         b.put32(0x1900, 0x7FFF0000);
         b.directories[1] = {0x1800, 40};
       },
       nothing, false},
      {"entry point past the image", [](auto& b) { b.entry_rva = 0x100000; }, nothing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PeImageBuilder builder = plain_library();
    // Entry 0x1000 lies inside the section. With the default DLL characteristics the well-formed
    // image is entered, and CallLog's answer 1 lets it load.
    builder.entry_rva = 0x1000;
    c.edit_builder(builder);
    std::vector<std::uint8_t> file = builder.build();
    c.edit_file(file);
    auto log = std::make_shared<CallLog>();
    MemoryLibrary library(CallLog::caller(log));
    // Every import resolves to 0x4000, so only the image itself can make a load fail.
    EXPECT_EQ(library.load_library_image(file, [](const ImportName&) { return 0x4000; }), c.loads);
    EXPECT_EQ(library.image_base() != 0, c.loads);
    // A rejected image leaves no trace: nothing was run, and both entry point and mapping are
    // empty.
    if (!c.loads) {
      EXPECT_TRUE(log->calls.empty());
      EXPECT_EQ(library.entry_point(), 0u);
      EXPECT_TRUE(library.mapped_image().empty());
    }
  }
}

TEST(MemoryLibraryTest, RelocationsAddTheLoadDeltaToEveryHighLowEntryOnly) {
  PeImageBuilder builder = plain_library();
  builder.characteristics = 0x0102;  // an executable image, not entered
  const std::uint32_t original = 0x10001234;
  // Entries 0x3010 and 0x3FFC on page 0x1000 and 0x3004 on page 0x2000 point here. 0x3FFC lands at
  // 0x1FFC, the last slot whose four bytes stay inside the page.
  const std::vector<std::uint32_t> relocated = {0x1010, 0x1FFC, 0x2004};
  // 0x1020 is named by an ABSOLUTE entry, 0x1030 by a DIR64 entry and 0x2010 by none, so none of
  // them may change.
  const std::vector<std::uint32_t> untouched = {0x1020, 0x1030, 0x2010};
  for (std::uint32_t rva : relocated)
    builder.put32(rva, original);
  for (std::uint32_t rva : untouched)
    builder.put32(rva, original);
  builder.add_relocations(0x2800, {
                                      // HIGHLOW, ABSOLUTE padding, DIR64, HIGHLOW at the page's end
                                      {0x1000, {0x3010, 0x0020, 0xA030, 0x3FFC}},
                                      {0x2000, {0x3004, 0x0000}},
                                  });
  const std::vector<std::uint8_t> file = builder.build();

  // Both libraries ask for one ImageBase: at most one gets it, the other is moved.
  MemoryLibrary first;
  MemoryLibrary second;
  // Both loads must succeed, though their preferred base can be held only once.
  ASSERT_TRUE(first.load_library_image(file));
  ASSERT_TRUE(second.load_library_image(file));
  bool moved = false;
  for (const MemoryLibrary* library : {&first, &second}) {
    // The delta is taken modulo 2^32, the width of a HIGHLOW slot. For example, an image loaded at
    // 0x10230000 has delta 0x230000, which turns 0x10001234 into 0x10231234.
    const std::uint32_t delta =
        static_cast<std::uint32_t>(library->image_base()) - builder.image_base;
    moved = moved || delta != 0;
    for (std::uint32_t rva : relocated)
      EXPECT_EQ(mapped32(*library, rva), original + delta) << rva;
    for (std::uint32_t rva : untouched)
      EXPECT_EQ(mapped32(*library, rva), original) << rva;
  }
  // At least one load was moved, so the relocation path really ran.
  EXPECT_TRUE(moved);
}

TEST(MemoryLibraryTest, ImageMemoryIsNeverExecutable) {
  PeImageBuilder builder = plain_library();
  builder.characteristics = 0x0102;
  MemoryLibrary library;
  ASSERT_TRUE(library.load_library_image(builder.build()));
  // Linux lists each mapping as "start-end perms ..." with hex bounds.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  bool found = false;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range;
    std::string permissions;
    fields >> range >> permissions;
    const std::uintptr_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    const std::uintptr_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    if (library.image_base() >= start && library.image_base() < end) {
      found = true;
      // Only the mapping that holds the image base is checked; it must be readable and writable
      // but not executable.
      EXPECT_EQ(permissions.substr(0, 3), "rw-") << line;
    }
  }
  EXPECT_TRUE(found);
}

TEST(MemoryLibraryTest, FindsExportsByNameAndByOrdinal) {
  PeImageBuilder builder = plain_library();
  builder.characteristics = 0x0102;
  // Ordinals 1..5; ordinal 3 has no function and ordinal 5 points outside the image.
  builder.add_exports(0x1800, 1, {0x1100, 0x1200, 0, 0x1300, 0x900000},
                      {{"alpha", 0},
                       {"beta", 1},
                       {"hole", 2},
                       {"dup", 2},
                       {"dup", 1},
                       {"gamma", 3, 0x2F00},  // its name lies apart from the others
                       {"late", 9},
                       {"far", 4}});
  MemoryLibrary library;
  EXPECT_EQ(library.find_export("alpha"), 0u);  // nothing loaded yet
  ASSERT_TRUE(library.load_library_image(builder.build()));

  // Names match exactly and case-sensitively. A plain decimal string counts as an ordinal, so "1"
  // gives function 0 with base 1, while "-1", "01" and "+1" do not count. "dup" resolves to beta's
  // function. "hole" and "3" (empty slot), "late" (index 9 of 5), "far" and "5" (0x900000 is
  // outside the image), "0" and "6" (outside 1..5) and the overflowing "99999999999" all give 0.
  const struct {
    const char* name;
    std::uint32_t rva;  // 0: not found
  } cases[] = {
      {"alpha", 0x1100},  {"beta", 0x1200}, {"gamma", 0x1300}, {"dup", 0x1200}, {"1", 0x1100},
      {"2", 0x1200},      {"4", 0x1300},    {"3", 0},          {"5", 0},        {"6", 0},
      {"0", 0},           {"-1", 0},        {"01", 0},         {"+1", 0},       {"Alpha", 0},
      {"hole", 0},        {"late", 0},      {"far", 0},        {"delta", 0},    {"", 0},
      {"99999999999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Found exports come back as absolute addresses: image base plus the function rva.
    EXPECT_EQ(library.find_export(c.name), c.rva == 0 ? 0 : library.image_base() + c.rva);
  }
}

TEST(MemoryLibraryTest, ExportTablesWithLyingCountsStayInsideTheImage) {
  PeImageBuilder builder = plain_library();
  builder.characteristics = 0x0102;
  builder.add_exports(0x1800, 1, {0x1100}, {{"alpha", 0}});
  // The counts claim 2^32 - 1 entries, far beyond the 0x2000-byte section.
  builder.put32(0x1800 + 20, 0xFFFFFFFFu);  // NumberOfFunctions
  builder.put32(0x1800 + 24, 0xFFFFFFFFu);  // NumberOfNames
  MemoryLibrary library;
  ASSERT_TRUE(library.load_library_image(builder.build()));
  EXPECT_EQ(library.find_export("alpha"), library.image_base() + 0x1100);
  EXPECT_EQ(library.find_export("missing"), 0u);
  // The function slot for ordinal 70000 would lie at 0x1828 + 4 * 69999, far past the 0x3000-byte
  // image, so it must not be read.
  EXPECT_EQ(library.find_export("70000"), 0u);

  PeImageBuilder outside = plain_library();
  outside.characteristics = 0x0102;
  // An export directory far outside the image does not stop the load; lookups then find nothing.
  outside.directories[0] = {0x7FFFFF00, 40};
  // Loading again into the same library replaces the first image, so its exports are gone.
  ASSERT_TRUE(library.load_library_image(outside.build()));
  EXPECT_EQ(library.find_export("alpha"), 0u);
  EXPECT_EQ(library.find_export("1"), 0u);
}

TEST(MemoryLibraryTest, ImportsAreBoundThroughTheResolver) {
  PeImageBuilder builder = plain_library();
  builder.characteristics = 0x0102;
  // add_imports returns the thunk-slot addresses library by library, here {{Open, #7}, {Draw}}.
  const auto thunks =
      builder.add_imports(0x1800, {{"skin.dll", {{"Open"}, {"", 7}}}, {"gdi.dll", {{"Draw"}}}});
  const std::vector<std::uint8_t> file = builder.build();

  std::vector<std::string> asked;
  // Answers 0x5010, 0x5020 and 0x5030 in call order, so each thunk's value shows which request
  // filled it.
  const auto resolver = [&asked](const ImportName& import) -> std::uintptr_t {
    asked.push_back(
        std::string(import.library) + "!" +
        (import.by_ordinal ? "#" + std::to_string(import.ordinal) : std::string(import.function)));
    return 0x5000 + 0x10 * asked.size();
  };
  MemoryLibrary library;
  ASSERT_TRUE(library.load_library_image(file, resolver));
  // Libraries and their functions are asked in table order. An ordinal import carries by_ordinal
  // and its number instead of a name.
  EXPECT_EQ(asked, (std::vector<std::string>{"skin.dll!Open", "skin.dll!#7", "gdi.dll!Draw"}));
  EXPECT_EQ(mapped32(library, thunks[0][0]), 0x5010u);
  EXPECT_EQ(mapped32(library, thunks[0][1]), 0x5020u);
  EXPECT_EQ(mapped32(library, thunks[1][0]), 0x5030u);

  const struct {
    const char* what;
    ImportResolver resolver;
  } failing[] = {
      {"no resolver", {}},
      {"one function unknown",
       [](const ImportName& import) -> std::uintptr_t {
         return import.function == "Draw" ? 0 : 0x5000;
       }},
      {"an address that does not fit the table",
       [](const ImportName&) -> std::uintptr_t { return std::uintptr_t{0x1} << 32; }},
  };
  for (const auto& c : failing) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(library.load_library_image(file, c.resolver));
    // Each failed reload also leaves no image, although the library held a loaded one before.
    EXPECT_EQ(library.image_base(), 0u);
  }
}

TEST(MemoryLibraryTest, EntryPointIsCalledForLibrariesOnly) {
  // Entry arguments as triples. The middle value is the reason: 1 to attach and 0 to detach, as in
  // the Windows DLL entry convention.
  constexpr std::uintptr_t attach[] = {0, 1, 0};
  constexpr std::uintptr_t detach[] = {0, 0, 0};
  // When the entry answers 0, the library is detached again and the load fails. An entry point
  // without a CodeCaller is refused. An entry rva of 0, or executable characteristics 0x0102, mean
  // no call at all.
  const struct {
    const char* what;
    std::uint16_t characteristics;
    std::uint32_t entry_rva;
    bool with_caller;
    std::uint32_t answer;
    bool loads;
    std::vector<const std::uintptr_t*> load_calls;  // argument triples, in order
  } cases[] = {
      {"library entered", 0x2102, 0x1040, true, 1, true, {attach}},
      {"library refusing", 0x2102, 0x1040, true, 0, false, {attach, detach}},
      {"library without entry point", 0x2102, 0, true, 1, true, {}},
      {"library with nothing to run it", 0x2102, 0x1040, false, 1, false, {}},
      {"executable not entered", 0x0102, 0x1040, true, 1, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PeImageBuilder builder = plain_library();
    builder.characteristics = c.characteristics;
    builder.entry_rva = c.entry_rva;
    auto log = std::make_shared<CallLog>();
    log->answer = c.answer;
    MemoryLibrary library(c.with_caller ? CallLog::caller(log) : CodeCaller{});
    EXPECT_EQ(library.load_library_image(builder.build()), c.loads);
    ASSERT_EQ(log->calls.size(), c.load_calls.size());
    for (std::size_t i = 0; i < c.load_calls.size(); ++i) {
      EXPECT_EQ(log->calls[i].arguments,
                std::vector<std::uintptr_t>(c.load_calls[i], c.load_calls[i] + 3));
      // All load-time calls go to the one entry point.
      EXPECT_EQ(log->calls[i].address, log->calls[0].address);
    }
    if (!c.loads) continue;
    // entry_point is absolute: image base plus the entry rva.
    EXPECT_EQ(library.entry_point(), library.image_base() + c.entry_rva);
    const std::uintptr_t entry = library.entry_point();
    const std::size_t before = log->calls.size();
    // Unloading an entered library calls its entry once more, to detach.
    EXPECT_TRUE(library.unload_library_image());
    EXPECT_EQ(library.image_base(), 0u);
    EXPECT_EQ(library.entry_point(), 0u);
    if (before == 0) {
      EXPECT_TRUE(log->calls.empty());
    } else {
      EXPECT_EQ(log->calls[0].address, entry);
      ASSERT_EQ(log->calls.size(), before + 1);
      EXPECT_EQ(log->calls.back().address, entry);
      EXPECT_EQ(log->calls.back().arguments, std::vector<std::uintptr_t>(detach, detach + 3));
    }
    EXPECT_TRUE(library.unload_library_image());  // nothing loaded: nothing more to do
    EXPECT_EQ(log->calls.size(), before + (before == 0 ? 0 : 1));
  }
}

TEST(MemoryLibraryTest, LoadingAgainDetachesTheLoadedLibraryFirst) {
  PeImageBuilder builder = plain_library();
  // Default DLL characteristics with an entry, so each load attaches.
  builder.entry_rva = 0x1040;
  const std::vector<std::uint8_t> file = builder.build();
  auto log = std::make_shared<CallLog>();
  MemoryLibrary library(CallLog::caller(log));
  ASSERT_TRUE(library.load_library_image(file));
  const std::uintptr_t first_entry = library.entry_point();
  ASSERT_TRUE(library.load_library_image(file));
  // The first image attaches, the first image detaches, then the second attaches. The detach goes
  // to the old entry and the new attach to the current one.
  ASSERT_EQ(log->calls.size(), 3u);
  EXPECT_EQ(log->calls[1].address, first_entry);
  EXPECT_EQ(log->calls[1].arguments, (std::vector<std::uintptr_t>{0, 0, 0}));
  EXPECT_EQ(log->calls[2].arguments, (std::vector<std::uintptr_t>{0, 1, 0}));
  EXPECT_EQ(log->calls[2].address, library.entry_point());

  // A moved-from library owns nothing; the new owner unloads it.
  MemoryLibrary moved(std::move(library));
  EXPECT_EQ(library.image_base(), 0u);
  EXPECT_NE(moved.image_base(), 0u);
  EXPECT_TRUE(moved.unload_library_image());
  // Only the new owner's unload adds the fourth call, a detach.
  EXPECT_EQ(log->calls.size(), 4u);
}

TEST(MemoryLibraryTest, CallAddressRunsNothingForAddressZeroOrTooManyArguments) {
  auto log = std::make_shared<CallLog>();
  log->answer = 7;
  MemoryLibrary library(CallLog::caller(log));
  // Ten arguments are the most accepted, and the caller's answer 7 is passed back.
  EXPECT_EQ(library.call_address(0x1000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 7u);
  EXPECT_EQ(library.call_address(0, {1}), 0u);
  // Eleven arguments, like address 0, return 0 without any call.
  EXPECT_EQ(library.call_address(0x1000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 0u);
  ASSERT_EQ(log->calls.size(), 1u);
  EXPECT_EQ(log->calls[0].arguments.size(), 10u);
  // A library built without a CodeCaller runs nothing and answers 0.
  EXPECT_EQ(MemoryLibrary().call_address(0x1000, {}), 0u);
}

}  // namespace
}  // namespace zarvex
