// Scaled fonts are cached by face, size and style: a port draws many short
// strings, and fontconfig's matching costs far more than the drawing.
#include "platform/draw/fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "platform/text.h"

// Whether the leak checker runs in this build (AddressSanitizer carries it).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTEL_LEAK_CHECKER 1
#endif
#endif
#if !defined(KESTEL_LEAK_CHECKER) && defined(__SANITIZE_ADDRESS__)
#define KESTEL_LEAK_CHECKER 1
#endif
#ifdef KESTEL_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct NumberedFont {
  int16_t number;
  const char* name;
};

// Numbers of the classic system first (the application font, 1, is
// Geneva, found as 3 by name), then the Windows faces the program names.
constexpr NumberedFont kFontTable[] = {
    {0, "Chicago"},        {3, "Geneva"},           {1, "Geneva"},       {2, "New York"},
    {4, "Monaco"},         {5, "Venice"},           {20, "Times"},       {21, "Helvetica"},
    {22, "Courier"},       {23, "Symbol"},          {1024, "Tahoma"},    {1025, "Segoe UI"},
    {1026, "MS Sans Serif"}, {1027, "Arial"},       {1028, "Century Gothic"}, {1029, "Courier New"},
    {1030, "Wingdings"},   {1031, "Times New Roman"}, {1032, "Verdana"}, {1033, "DejaVu Sans"},
    {1034, "DejaVu Sans Mono"}, {1035, "DejaVu Serif"},
};
constexpr int16_t kFirstLearnedNumber = 2048;

struct Substitute {
  const char* name;
  const char* face;
};
constexpr Substitute kSubstitutes[] = {
    {"Tahoma", "DejaVu Sans"},       {"Segoe UI", "DejaVu Sans"},       {"MS Sans Serif", "DejaVu Sans"},
    {"Arial", "DejaVu Sans"},        {"Geneva", "DejaVu Sans"},         {"Century Gothic", "DejaVu Sans"},
    {"Chicago", "DejaVu Sans"},      {"Helvetica", "DejaVu Sans"},      {"Verdana", "DejaVu Sans"},
    {"Courier", "DejaVu Sans Mono"}, {"Courier New", "DejaVu Sans Mono"}, {"Monaco", "DejaVu Sans Mono"},
    {"Times", "DejaVu Serif"},       {"Times New Roman", "DejaVu Serif"}, {"New York", "DejaVu Serif"},
    {"Wingdings", "DejaVu Sans"},    {"Symbol", "DejaVu Sans"},
};

// The Unicode characters of the symbol fonts' bytes 0x20 to 0xFF; 0 where
// the font has no glyph, and the byte then stands for itself. Wingdings'
// last glyph, a logo, becomes the squared plus that resembles it.
constexpr char32_t kWingdings[224] = {
    0x0020, 0x1F589, 0x2702, 0x2701, 0x1F453, 0x1F56D, 0x1F56E, 0x1F56F,  // 0x20
    0x1F57F, 0x2706, 0x1F582, 0x1F583, 0x1F4EA, 0x1F4EB, 0x1F4EC, 0x1F4ED,  // 0x28
    0x1F4C1, 0x1F4C2, 0x1F4C4, 0x1F5CF, 0x1F5D0, 0x1F5C4, 0x231B, 0x1F5AE,  // 0x30
    0x1F5B0, 0x1F5B2, 0x1F5B3, 0x1F5B4, 0x1F5AB, 0x1F5AC, 0x2707, 0x270D,  // 0x38
    0x1F58E, 0x270C, 0x1F44C, 0x1F44D, 0x1F44E, 0x261C, 0x261E, 0x261D,  // 0x40
    0x261F, 0x1F590, 0x263A, 0x1F610, 0x2639, 0x1F4A3, 0x2620, 0x1F3F3,  // 0x48
    0x1F3F1, 0x2708, 0x263C, 0x1F4A7, 0x2744, 0x1F546, 0x271E, 0x1F548,  // 0x50
    0x2720, 0x2721, 0x262A, 0x262F, 0x0950, 0x2638, 0x2648, 0x2649,  // 0x58
    0x264A, 0x264B, 0x264C, 0x264D, 0x264E, 0x264F, 0x2650, 0x2651,  // 0x60
    0x2652, 0x2653, 0x1F670, 0x1F675, 0x25CF, 0x1F53E, 0x25A0, 0x25A1,  // 0x68
    0x1F790, 0x2751, 0x2752, 0x2B27, 0x29EB, 0x25C6, 0x2756, 0x2B25,  // 0x70
    0x2327, 0x2BB9, 0x2318, 0x1F3F5, 0x1F3F6, 0x1F676, 0x1F677, 0x0000,  // 0x78
    0x24EA, 0x2460, 0x2461, 0x2462, 0x2463, 0x2464, 0x2465, 0x2466,  // 0x80
    0x2467, 0x2468, 0x2469, 0x24FF, 0x2776, 0x2777, 0x2778, 0x2779,  // 0x88
    0x277A, 0x277B, 0x277C, 0x277D, 0x277E, 0x277F, 0x1F662, 0x1F660,  // 0x90
    0x1F661, 0x1F663, 0x1F65E, 0x1F65C, 0x1F65D, 0x1F65F, 0x00B7, 0x2022,  // 0x98
    0x25AA, 0x26AA, 0x1F786, 0x1F788, 0x25C9, 0x25CE, 0x1F53F, 0x25AA,  // 0xA0
    0x25FB, 0x1F7C2, 0x2726, 0x2605, 0x2736, 0x2734, 0x2739, 0x2735,  // 0xA8
    0x2BD0, 0x2316, 0x27E1, 0x2311, 0x2BD1, 0x272A, 0x2730, 0x1F550,  // 0xB0
    0x1F551, 0x1F552, 0x1F553, 0x1F554, 0x1F555, 0x1F556, 0x1F557, 0x1F558,  // 0xB8
    0x1F559, 0x1F55A, 0x1F55B, 0x2BB0, 0x2BB1, 0x2BB2, 0x2BB3, 0x2BB4,  // 0xC0
    0x2BB5, 0x2BB6, 0x2BB7, 0x1F66A, 0x1F66B, 0x1F655, 0x1F654, 0x1F657,  // 0xC8
    0x1F656, 0x1F650, 0x1F651, 0x1F652, 0x1F653, 0x232B, 0x2326, 0x2B98,  // 0xD0
    0x2B9A, 0x2B99, 0x2B9B, 0x2B88, 0x2B8A, 0x2B89, 0x2B8B, 0x1F868,  // 0xD8
    0x1F86A, 0x1F869, 0x1F86B, 0x1F86C, 0x1F86D, 0x1F86F, 0x1F86E, 0x1F878,  // 0xE0
    0x1F87A, 0x1F879, 0x1F87B, 0x1F87C, 0x1F87D, 0x1F87F, 0x1F87E, 0x21E6,  // 0xE8
    0x21E8, 0x21E7, 0x21E9, 0x2B04, 0x21F3, 0x2B00, 0x2B01, 0x2B03,  // 0xF0
    0x2B02, 0x1F8AC, 0x1F8AD, 0x1F5F6, 0x2714, 0x1F5F7, 0x1F5F9, 0x229E,  // 0xF8
};

constexpr char32_t kSymbol[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,  // 0x20
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,  // 0x40
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,  // 0x48
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,  // 0x50
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,  // 0x58
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,  // 0x60
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,  // 0x68
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,  // 0x70
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000,  // 0x78
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x80
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x88
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x90
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x98
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,  // 0xA0
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,  // 0xA8
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,  // 0xB0
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,  // 0xB8
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,  // 0xC0
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,  // 0xC8
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,  // 0xD0
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,  // 0xD8
    0x25CA, 0x3008, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,  // 0xE0
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,  // 0xE8
    0x0000, 0x3009, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,  // 0xF0
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0000,  // 0xF8
};


std::vector<std::string>& LearnedNames() {
  static std::vector<std::string> names;
  return names;
}

bool SameName(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string NameOf(int16_t number) {
  for (const NumberedFont& font : kFontTable) {
    if (font.number == number) return font.name;
  }
  const std::vector<std::string>& learned = LearnedNames();
  const int32_t index = number - kFirstLearnedNumber;
  return index >= 0 && index < int32_t(learned.size()) ? learned[size_t(index)] : std::string();
}

// fontconfig reads the system's configuration at its first call, once per
// process, and loses a pattern for good while it parses it. Reported at the
// exit of a checked build, that loss costs every process that drew text a
// symbolizer run over the whole program (the suppression names the library,
// which the report reaches only after symbolizing the allocator's frame in
// the program): a third of the processor time of a headless start. The
// configuration is read here first, with the leak checker looking away;
// nothing of the program's own is allocated inside.
void LoadFontConfiguration() {
  [[maybe_unused]] static const bool loaded = [] {
#ifdef KESTEL_LEAK_CHECKER
    __lsan_disable();
#endif
    const bool read = FcInit() == FcTrue;
#ifdef KESTEL_LEAK_CHECKER
    __lsan_enable();
#endif
    return read;
  }();
}

cairo_font_face_t* FaceFor(const std::string& face, bool bold, bool italic) {
  // Kept for the whole run (never destroyed), so the faces stay reachable
  // until the process ends.
  static auto& faces = *new std::map<std::tuple<std::string, bool, bool>, cairo_font_face_t*>;
  const auto key = std::make_tuple(face, bold, italic);
  auto found = faces.find(key);
  if (found != faces.end()) return found->second;
  LoadFontConfiguration();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  // The face keeps its own reference to the pattern it was made from.
  cairo_font_face_t* created = cairo_ft_font_face_create_for_pattern(match != nullptr ? match : pattern);
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  faces.emplace(key, created);
  return created;
}

}  // namespace

void TbFontNumberGet(ConstStringPtr name, int16_t* out) {
  if (out == nullptr) return;
  *out = 0;
  if (name == nullptr || name[0] == 0) return;
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  for (const NumberedFont& font : kFontTable) {
    if (SameName(text, font.name)) {
      *out = font.number;
      return;
    }
  }
  std::vector<std::string>& learned = LearnedNames();
  for (size_t i = 0; i < learned.size(); ++i) {
    if (SameName(text, learned[i].c_str())) {
      *out = int16_t(kFirstLearnedNumber + i);
      return;
    }
  }
  if (learned.size() >= size_t(INT16_MAX - kFirstLearnedNumber)) return;
  learned.push_back(text);
  *out = int16_t(kFirstLearnedNumber + learned.size() - 1);
}

void TbFontNameGet(int16_t number, StringPtr out) {
  if (out == nullptr) return;
  const std::string name = NameOf(number);
  out[0] = uint8_t(std::min<size_t>(name.size(), 255));
  std::memcpy(out + 1, name.data(), out[0]);
}

std::string FontFaceFor(const std::string& name) {
  for (const Substitute& substitute : kSubstitutes) {
    if (SameName(name, substitute.name)) return substitute.face;
  }
  return name.empty() ? std::string("DejaVu Sans") : name;
}

std::vector<std::string> FontFamilyNames() {
  std::vector<std::string> names;
  for (const NumberedFont& font : kFontTable) names.push_back(font.name);
  LoadFontConfiguration();
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (FcFontSet* fonts = FcFontList(nullptr, pattern, wanted)) {
    for (int index = 0; index < fonts->nfont; ++index) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(fonts->fonts[index], FC_FAMILY, 0, &family) == FcResultMatch)
        names.push_back(reinterpret_cast<const char*>(family));
    }
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(wanted);
  FcPatternDestroy(pattern);
  const auto lower = [](const std::string& name) {
    std::string folded = name;
    for (char& character : folded) character = char(std::tolower(uint8_t(character)));
    return folded;
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const std::string foldedA = lower(a), foldedB = lower(b);
    return foldedA != foldedB ? foldedA < foldedB : a < b;
  });
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) { return SameName(a, b.c_str()); }),
              names.end());
  return names;
}

bool SymbolFontText(int16_t font, const uint8_t* bytes, int32_t count, std::string* out) {
  const std::string name = NameOf(font);
  const char32_t* table = SameName(name, "Wingdings") ? kWingdings : SameName(name, "Symbol") ? kSymbol : nullptr;
  if (table == nullptr || out == nullptr) return false;
  out->clear();
  for (int32_t i = 0; bytes != nullptr && i < count; ++i) {
    const char32_t mapped = bytes[i] >= 0x20 ? table[bytes[i] - 0x20] : 0;
    TextAppendUtf8(mapped != 0 ? mapped : char32_t(bytes[i]), out);
  }
  return true;
}

cairo_scaled_font_t* FontForPort(const TbPort& port) {
  static auto& fonts = *new std::map<std::tuple<int16_t, int16_t, int16_t>, cairo_scaled_font_t*>;
  // Size 0 is the Toolbox's default size.
  const int16_t size = port.textSize > 0 ? port.textSize : 12;
  const int16_t style = int16_t(port.textStyle & (kTbStyleBold | kTbStyleItalic));
  const auto key = std::make_tuple(port.textFont, size, style);
  auto found = fonts.find(key);
  if (found != fonts.end()) return found->second;
  cairo_font_face_t* face =
      FaceFor(FontFaceFor(NameOf(port.textFont)), (style & kTbStyleBold) != 0, (style & kTbStyleItalic) != 0);
  cairo_matrix_t matrix, identity;
  cairo_matrix_init_scale(&matrix, size, size);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &matrix, &identity, options);
  cairo_font_options_destroy(options);
  fonts.emplace(key, font);
  return font;
}

void TbFontInfoGet(TbFontInfo* out) {
  if (out == nullptr) return;
  *out = TbFontInfo{0, 0, 0, 0};
  const TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  cairo_font_extents_t extents;
  cairo_scaled_font_extents(FontForPort(*port), &extents);
  out->ascent = int16_t(std::ceil(extents.ascent));
  out->descent = int16_t(std::ceil(extents.descent));
  out->widMax = int16_t(std::ceil(extents.max_x_advance));
  out->leading = int16_t(std::max(0.0, std::round(extents.height - extents.ascent - extents.descent)));
}
