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

cairo_font_face_t* FaceFor(const std::string& face, bool bold, bool italic) {
  // Kept for the whole run (never destroyed), so the faces stay reachable
  // until the process ends.
  static auto& faces = *new std::map<std::tuple<std::string, bool, bool>, cairo_font_face_t*>;
  const auto key = std::make_tuple(face, bold, italic);
  auto found = faces.find(key);
  if (found != faces.end()) return found->second;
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
