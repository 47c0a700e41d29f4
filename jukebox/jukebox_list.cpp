// The jukebox's list and its orders. Every change keeps both orders a
// permutation of the entry indexes with the visible entries first, and
// keeps the current position on the entry that was current.
#include "jukebox/jukebox_list.h"

#include <algorithm>
#include <cstring>

#include "audiofiles/audio_file_readers.h"
#include "audiofiles/flac_adapter.h"
#include "audiofiles/ogg_adapter.h"
#include "core/arithmetic.h"
#include "core/case_blind_search.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "jukebox/jukebox_tags.h"
#include "jukebox/jukebox_times.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "ui/preference_settings.h"

std::vector<JukeboxEntry> gJukeboxEntries;
int32_t gJukeboxVisibleCount = 0;
// Maps a play position to an entry index: {2, 0, 1} plays entry 2 first. Indexes are 16-bit, so
// the entry limit must not exceed 32768.
std::vector<int16_t> gJukeboxOrder;
// The order a search starts from. It keeps the places of entries that a search hides, so they
// return there when the search is widened.
std::vector<int16_t> gJukeboxCommittedOrder;
int32_t gJukeboxPosition = kJukeboxNoPosition;
int32_t gJukeboxSortColumn = kJukeboxColumnNone;
bool gJukeboxShuffle = false;
int32_t gJukeboxColumnWidths[kJukeboxColumnCount] = {};

namespace {

constexpr int16_t kAudioInfo24Bits = 24;
constexpr double kKilobitsPerBit = 0.001;
// A shuffle swaps this many times the visible count.
constexpr int32_t kShuffleSwapsPerEntry = 4;

bool IsOggType(OSType type) { return type == FourCC("OGG ") || type == FourCC("OggV") || type == FourCC("OGA "); }
bool IsFlacType(OSType type) { return type == FourCC("FLAC") || type == FourCC("FLA "); }
// The mask 0xDF clears the bit that sets ASCII lower case apart: 'm' (0x6D) becomes 'M' (0x4D), so
// "mp3 " and "MPG3" both match.
bool IsMp3Type(OSType type) { return (type >> 24 & 0xDF) == 'M' && (type >> 16 & 0xDF) == 'P'; }

// Format, length and bit rate from the file's own header (AIFF, AIFC, CAF,
// WAVE), and the tags of an AIFF file's 'ID3 ' chunk.
OSErr ReadJukeboxAudioInfo(JukeboxEntry* entry, double* seconds) {
  NativeFile file = kNoNativeFile;
  OSErr status = NativeFileOpen(SpecPath(&entry->file).c_str(), FileAccess::Read, FileShare::ReadWrite,
                                FileDisposition::OpenExisting, &file);
  if (status != noErr) return status;
  SoundDescription description = {};
  int64_t frames = 0, dataOffset = 0;
  float rate = 0;
  status = OpenAudioForRead(file, &description, &frames, &dataOffset, &rate);
  if (status == noErr) {
    // Only an AIFF file answers here; it may carry tags.
    AudioFileMetadata tags = {};
    // The second reading gets its own variables, so a file that is not AIFF cannot disturb the
    // format found above. Its failure is no error: the tags just stay empty.
    SoundDescription again = {};
    int64_t againFrames = 0, againOffset = 0;
    float againRate = 0;
    if (ReadAiffChunks(&again, file, &againFrames, &againOffset, &againRate, &tags) == noErr) {
      std::memcpy(entry->title, tags.title, sizeof entry->title);
      std::memcpy(entry->artist, tags.artist, sizeof entry->artist);
      std::memcpy(entry->album, tags.album, sizeof entry->album);
      entry->year = tags.year;
    }
  }
  // Closed before the status is looked at, so a file that does not read leaves no open handle
  // behind.
  NativeFileClose(file);
  if (status != noErr) return status;
  // A type given by the caller stays; the format's code fills in when there is none.
  if (entry->fileType == 0) entry->fileType = description.bits == kAudioInfo24Bits ? FourCC("in24") : description.code;
  if (rate > 0) *seconds = double(frames) / rate;
  // Uncompressed rate: 2 channels * 16 bits * 44100 * 0.001 = 1411.2, stored as 1411.
  entry->bitRate = int32_t(description.channels * description.bits * double(rate) * kKilobitsPerBit);
  entry->playerKind = kJukeboxPlayerPlainAudio;
  return noErr;
}

// The tags are overwritten in any case, while a bit rate or length the file does not tell leaves
// the caller's value alone.
void TakeFacts(const AudioFileFacts& facts, JukeboxEntry* entry, double* seconds) {
  std::memcpy(entry->title, facts.tags.title, sizeof entry->title);
  std::memcpy(entry->artist, facts.tags.artist, sizeof entry->artist);
  std::memcpy(entry->album, facts.tags.album, sizeof entry->album);
  entry->year = facts.tags.year;
  if (facts.bitRate > 0) entry->bitRate = facts.bitRate;
  if (facts.rate > 0 && facts.frames > 0) *seconds = double(facts.frames) / facts.rate;
}

// A negative position means the end, as does one past it: with a limit of 10, both -1 and 12 give
// 10, and 4 stays 4.
int32_t ClampedInsert(int32_t position, int32_t limit) {
  return position < 0 || position > limit ? limit : position;
}

void InsertIndex(std::vector<int16_t>* order, int32_t position, int16_t index) {
  order->insert(order->begin() + ClampedInsert(position, int32_t(order->size())), index);
}

// Indexes above the removed one drop by one to match the entry vector after its erase. Removing 1
// from {3, 0, 2, 1} leaves {3, 0, 2}, then {2, 0, 1}.
void RemoveIndex(std::vector<int16_t>* order, int16_t index) {
  order->erase(std::remove(order->begin(), order->end(), index), order->end());
  for (int16_t& value : *order)
    if (value > index) --value;
}

// The entry at the current position, to follow it through a reorder.
int32_t CurrentEntry() { return JukeboxOrderToEntry(gJukeboxPosition); }

// Second half of a pair with CurrentEntry: the index is taken before a reorder and turned back
// into a position after it. With no entry the position is left as it is. The result may lie among
// the hidden entries, which SearchJukeboxList checks for itself.
void FollowEntry(int32_t entryIndex) {
  if (entryIndex < 0) return;
  gJukeboxPosition = FindJukeboxOrderPosition(entryIndex, gJukeboxOrder);
}

// The words come folded: each field is searched in place, so a search of
// ten thousand entries copies none of them.
bool EntryMatchesWords(const JukeboxEntry& entry, const std::vector<std::string>& foldedWords) {
  // Each word must occur in some field, but different words may match different fields. With no
  // words the loop never fails, so an empty search shows the whole list.
  for (const std::string& word : foldedWords) {
    if (!PStringHoldsFoldedWord(entry.title, word) && !PStringHoldsFoldedWord(entry.artist, word) &&
        !PStringHoldsFoldedWord(entry.album, word)) {
      return false;
    }
  }
  return true;
}

// Visible entries first, each part in the given order.
std::vector<int16_t> VisibleFirst(const std::vector<int16_t>& order) {
  std::vector<int16_t> result;
  result.reserve(order.size());
  for (const int16_t index : order)
    if (!(gJukeboxEntries[size_t(index)].flags & kJukeboxEntryHidden)) result.push_back(index);
  for (const int16_t index : order)
    if (gJukeboxEntries[size_t(index)].flags & kJukeboxEntryHidden) result.push_back(index);
  return result;
}

int32_t CountVisible() {
  return int32_t(std::count_if(gJukeboxEntries.begin(), gJukeboxEntries.end(),
                               [](const JukeboxEntry& e) { return !(e.flags & kJukeboxEntryHidden); }));
}

template <typename T>
int32_t Compare(T a, T b) {
  // Compares without subtracting, which could overflow or wrap for the 64-bit and unsigned values
  // passed here.
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int32_t JukeboxEntryCount() { return int32_t(gJukeboxEntries.size()); }

// Gathers all facts into a local entry first and changes the list last, so a file that fails to
// read leaves the entries and both orders untouched. The position counts places in the play order,
// not entry indexes.
OSErr AddJukeboxEntry(const FileSpec* spec, OSType fileType, double seconds, bool readAudioInfo, JukeboxWalk* walk,
                      int32_t bitRate, int32_t insertPosition, const MediaSoundReader* movie) {
  if (JukeboxEntryCount() >= kJukeboxMaxEntries) return kErrMemFull;
  JukeboxEntry entry = {};
  entry.file = *spec;
  entry.fileType = fileType;
  entry.bitRate = bitRate;
  if (readAudioInfo) {
    // The readers replace the caller's length through this pointer when the file states a usable
    // one.
    if (OSErr status = ReadJukeboxAudioInfo(&entry, &seconds); status != noErr) return status;
  } else if (IsOggType(fileType) || IsFlacType(fileType)) {
    AudioFileFacts facts;
    const bool ogg = IsOggType(fileType);
    const OSErr status = ogg ? ReadOggTags(spec, &facts) : ReadFlacFacts(spec, &facts);
    if (status != noErr) return status;
    TakeFacts(facts, &entry, &seconds);
    entry.playerKind = ogg ? kJukeboxPlayerOgg : kJukeboxPlayerFlac;
  } else if (movie != nullptr) {
    entry.playerKind = kJukeboxPlayerMovie;
    // A rate the caller found already stays.
    if (entry.bitRate == 0) entry.bitRate = ComputeMovieBitRate(entry, *movie);
  } else if (IsMp3Type(fileType)) {
    entry.playerKind = kJukeboxPlayerMp3Movie;
  } else {
    entry.playerKind = kJukeboxPlayerMediaReader;
  }
  SetJukeboxEntryLength(&entry, seconds);
  ReadJukeboxFileTags(&entry);
  if (walk != nullptr) {
    walk->totalSeconds += JukeboxEntrySeconds(entry);
    ++walk->fileCount;
  }

  // The new entry goes to the end of the vector, so existing indexes stay valid and just the
  // orders need an insertion.
  const int16_t index = int16_t(gJukeboxEntries.size());
  gJukeboxEntries.push_back(entry);
  // The visible count is the limit because a new entry is visible and must stand before the hidden
  // ones: with 5 visible and 2 hidden, -1 gives 5.
  const int32_t position = ClampedInsert(insertPosition, gJukeboxVisibleCount);
  InsertIndex(&gJukeboxOrder, position, index);
  InsertIndex(&gJukeboxCommittedOrder, position, index);
  ++gJukeboxVisibleCount;
  // An insertion at or before the current position pushes the current entry back one place:
  // current 3, inserted at 3, becomes 4.
  if (gJukeboxPosition != kJukeboxNoPosition && position <= gJukeboxPosition) ++gJukeboxPosition;
  // The next file of the walk follows this one. A negative position is kept, so each file of such
  // a walk goes to the end.
  if (walk != nullptr && walk->insertPosition >= 0) walk->insertPosition = position + 1;
  return noErr;
}

void RemoveJukeboxEntry(int32_t entryIndex) {
  if (entryIndex < 0 || entryIndex >= JukeboxEntryCount()) return;
  // The position and the hidden flag are read before the erase; afterwards this index belongs to
  // the following entry.
  const int32_t position = FindJukeboxOrderPosition(entryIndex, gJukeboxOrder);
  if (!(gJukeboxEntries[size_t(entryIndex)].flags & kJukeboxEntryHidden)) --gJukeboxVisibleCount;
  gJukeboxEntries.erase(gJukeboxEntries.begin() + entryIndex);
  RemoveIndex(&gJukeboxOrder, int16_t(entryIndex));
  RemoveIndex(&gJukeboxCommittedOrder, int16_t(entryIndex));
  // Removing place 2 moves the current position from 4 to 3. Removing the current entry itself
  // also steps back, so the next position is the entry that followed it.
  if (gJukeboxPosition != kJukeboxNoPosition && position >= 0 && gJukeboxPosition >= position) --gJukeboxPosition;
}

void RemoveSelectedJukeboxEntries() {
  // Runs from the end so that each removal shifts just entries that have been looked at already.
  for (int32_t index = JukeboxEntryCount() - 1; index >= 0; --index)
    if (gJukeboxEntries[size_t(index)].flags & kJukeboxEntrySelected) RemoveJukeboxEntry(index);
}

void ClearJukeboxList() {
  gJukeboxEntries.clear();
  gJukeboxOrder.clear();
  gJukeboxCommittedOrder.clear();
  gJukeboxVisibleCount = 0;
  gJukeboxPosition = kJukeboxNoPosition;
}

// Puts the entries in index order with the hidden ones last and recounts the visible ones. The
// committed order and the current position are left to the caller, whose position may now point at
// another entry.
void BuildJukeboxPlayOrder() {
  std::vector<int16_t> listOrder(gJukeboxEntries.size());
  for (size_t i = 0; i < listOrder.size(); ++i) listOrder[i] = int16_t(i);
  gJukeboxOrder = VisibleFirst(listOrder);
  gJukeboxVisibleCount = CountVisible();
}

void CommitJukeboxOrder() { gJukeboxCommittedOrder = gJukeboxOrder; }

void ShuffleJukeboxOrder() {
  // Taken before the rebuild, after which the old position would name another entry.
  const int32_t current = CurrentEntry();
  BuildJukeboxPlayOrder();
  const int32_t count = gJukeboxVisibleCount;
  // Swaps stay within the visible part, so hidden entries keep their places at the end. 10 visible
  // entries get 40 swaps; with none the loop does not run, and no random number below 0 is asked
  // for.
  for (int32_t swap = 0; swap < kShuffleSwapsPerEntry * count; ++swap)
    std::swap(gJukeboxOrder[size_t(RandomBelow(uint16_t(count)))], gJukeboxOrder[size_t(RandomBelow(uint16_t(count)))]);
  CommitJukeboxOrder();
  FollowEntry(current);
}

// Takes entry indexes, not play positions. Below 0 means that a comes first.
int32_t CompareJukeboxEntries(int32_t a, int32_t b) {
  const JukeboxEntry& x = gJukeboxEntries[size_t(a)];
  const JukeboxEntry& y = gJukeboxEntries[size_t(b)];
  int32_t result = 0;
  switch (gJukeboxSortColumn) {
    case kJukeboxColumnTitle: result = ComparePStrings(x.title, y.title); break;
    case kJukeboxColumnArtist: result = ComparePStrings(x.artist, y.artist); break;
    case kJukeboxColumnAlbum: result = ComparePStrings(x.album, y.album); break;
    case kJukeboxColumnLength: result = Compare(JukeboxEntrySeconds(x), JukeboxEntrySeconds(y)); break;
    case kJukeboxColumnCreated: result = Compare(JukeboxEntryCreated(x), JukeboxEntryCreated(y)); break;
    case kJukeboxColumnModified: result = Compare(JukeboxEntryModified(x), JukeboxEntryModified(y)); break;
    case kJukeboxColumnYear: result = Compare(x.year, y.year); break;
    case kJukeboxColumnSize: result = Compare(x.size, y.size); break;
    case kJukeboxColumnBitRate: result = Compare(x.bitRate, y.bitRate); break;
    case kJukeboxColumnFileType: result = Compare(x.fileType, y.fileType); break;
    default: break;
  }
  // Equal entries fall back on their indexes. That gives a strict order, so the result is
  // repeatable although std::sort does not keep equal items in place.
  if (result == 0) result = Compare(a, b);
  // The tie-break is reversed too, so a reversed sort is the exact mirror of the forward one; with
  // no column chosen it reverses the list order.
  return (gJukeboxFlags[0] & kJukeboxReverseSort) ? -result : result;
}

void SortJukeboxList(bool keepShuffle) {
  // A shuffled list has no sort column. With keepShuffle the present order is left alone,
  // otherwise it is drawn anew.
  if (gJukeboxShuffle) {
    gJukeboxSortColumn = kJukeboxColumnNone;
    if (!keepShuffle) ShuffleJukeboxOrder();
    return;
  }
  const int32_t current = CurrentEntry();
  BuildJukeboxPlayOrder();
  // With neither a column nor the reverse flag, the order just built is already the wanted one.
  if (gJukeboxSortColumn != kJukeboxColumnNone || (gJukeboxFlags[0] & kJukeboxReverseSort)) {
    std::sort(gJukeboxOrder.begin(), gJukeboxOrder.begin() + gJukeboxVisibleCount,
              [](int16_t a, int16_t b) { return CompareJukeboxEntries(a, b) < 0; });
  }
  CommitJukeboxOrder();
  FollowEntry(current);
}

void ReverseJukeboxOrder() {
  const int32_t current = CurrentEntry();
  std::reverse(gJukeboxOrder.begin(), gJukeboxOrder.end());
  // Reversing the whole order brings hidden entries to the front, so they are sent back: {2, 0, 1}
  // with 3 hidden becomes {3, 1, 0, 2}, then {1, 0, 2, 3}. The committed order is not changed
  // here.
  gJukeboxOrder = VisibleFirst(gJukeboxOrder);
  FollowEntry(current);
}

// Returns false when the order had to be rebuilt. An order as long as the list, with each index in
// range and none twice, must be a permutation.
bool ValidateJukeboxPlayOrder() {
  const size_t count = gJukeboxEntries.size();
  std::vector<bool> seen(count, false);
  bool valid = gJukeboxOrder.size() == count;
  for (size_t p = 0; valid && p < count; ++p) {
    const int16_t index = gJukeboxOrder[p];
    valid = index >= 0 && size_t(index) < count && !seen[size_t(index)];
    if (valid) seen[size_t(index)] = true;
  }
  // Recounted from the flags even for a valid order, because the position check below relies on
  // it.
  gJukeboxVisibleCount = CountVisible();
  if (valid) {
    // VisibleFirst keeps the sequence within each part, so its result equals the input exactly
    // when the visible entries already lead.
    const std::vector<int16_t> visibleFirst = VisibleFirst(gJukeboxOrder);
    valid = visibleFirst == gJukeboxOrder;
  }
  if (!valid) {
    BuildJukeboxPlayOrder();
    CommitJukeboxOrder();
  }
  // A position outside the visible part falls back to the first entry, or to none when nothing is
  // visible; having no position is itself valid and stays.
  if (gJukeboxPosition < kJukeboxNoPosition || gJukeboxPosition >= gJukeboxVisibleCount)
    gJukeboxPosition = gJukeboxVisibleCount > 0 ? 0 : kJukeboxNoPosition;
  return valid;
}

// Answers -1 for a position outside the order, which callers take as no entry.
int32_t JukeboxOrderToEntry(int32_t position) {
  if (position < 0 || size_t(position) >= gJukeboxOrder.size()) return -1;
  return gJukeboxOrder[size_t(position)];
}

int32_t FindJukeboxOrderPosition(int32_t entryIndex, const std::vector<int16_t>& order) {
  const auto found = std::find(order.begin(), order.end(), int16_t(entryIndex));
  return found == order.end() ? -1 : int32_t(found - order.begin());
}

void SearchJukeboxList(const std::string& text) {
  const int32_t current = CurrentEntry();
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    const size_t blank = text.find(' ', start);
    const size_t end = blank == std::string::npos ? text.size() : blank;
    // Two blanks in a row give an empty stretch, which is skipped. Words are folded once here, as
    // EntryMatchesWords expects.
    if (end > start) words.push_back(FoldAsciiText(text.substr(start, end - start)));
    start = end + 1;
  }
  for (JukeboxEntry& entry : gJukeboxEntries) {
    entry.flags |= kJukeboxEntryHidden;
    if (EntryMatchesWords(entry, words)) entry.flags &= uint8_t(~kJukeboxEntryHidden);
    // A hidden entry loses its selection, so removing, disabling or deleting the selection cannot
    // reach entries this search has hidden.
    if (entry.flags & kJukeboxEntryHidden) entry.flags &= uint8_t(~kJukeboxEntrySelected);
  }
  gJukeboxVisibleCount = CountVisible();
  // Starts from the committed order, not from the last search's result, so entries that reappear
  // take their old places.
  gJukeboxOrder = VisibleFirst(gJukeboxCommittedOrder);
  // Cleared first because FollowEntry changes nothing when no entry was current.
  gJukeboxPosition = kJukeboxNoPosition;
  FollowEntry(current);
  // The current entry may have been hidden; it then stands behind the visible part and is no
  // longer current.
  if (gJukeboxPosition >= gJukeboxVisibleCount) gJukeboxPosition = kJukeboxNoPosition;
}

void MoveSelectedJukeboxEntries(int32_t insertPosition) {
  const int32_t current = CurrentEntry();
  // Play-next means the place after the current entry, or position 1 when there is none; the clamp
  // below brings it back to 0 in an empty list.
  if (insertPosition == kJukeboxPlayNext) insertPosition = current >= 0 ? gJukeboxPosition + 1 : 1;
  int32_t insert = std::clamp(insertPosition, 0, gJukeboxVisibleCount);
  // Goes by entry index, so selected entries end up side by side in list order, whatever their
  // play order was.
  for (int32_t index = 0; index < JukeboxEntryCount(); ++index) {
    if (!(gJukeboxEntries[size_t(index)].flags & kJukeboxEntrySelected)) continue;
    const int32_t from = FindJukeboxOrderPosition(index, gJukeboxOrder);
    if (from < 0 || from >= gJukeboxVisibleCount) continue;
    gJukeboxOrder.erase(gJukeboxOrder.begin() + from);
    // Taking out an entry before the insert point moves that point down: from 1 with insert 4
    // gives 3.
    if (from < insert) --insert;
    gJukeboxOrder.insert(gJukeboxOrder.begin() + insert, int16_t(index));
    ++insert;
    // The committed order puts the entry after its new neighbour.
    const int32_t placed = insert - 1;
    // Taken out before the neighbour is looked up, so that the position found counts in the
    // shortened order. An entry placed first has no neighbour and goes to the front.
    gJukeboxCommittedOrder.erase(gJukeboxCommittedOrder.begin() +
                                 FindJukeboxOrderPosition(index, gJukeboxCommittedOrder));
    const int32_t after = placed > 0 ? FindJukeboxOrderPosition(gJukeboxOrder[size_t(placed - 1)],
                                                                gJukeboxCommittedOrder) + 1
                                     : 0;
    gJukeboxCommittedOrder.insert(gJukeboxCommittedOrder.begin() + after, int16_t(index));
  }
  FollowEntry(current);
}

// Stops at the first failure: entries moved before it are gone from the list, while the failing
// one and those after it stay listed and selected.
OSErr DisableSelectedJukeboxEntries() {
  constexpr char kDisabledFolder[] = "Disabled";
  // The index does not advance after a removal, because the next entry has slid into its place.
  for (int32_t index = 0; index < JukeboxEntryCount();) {
    JukeboxEntry& entry = gJukeboxEntries[size_t(index)];
    if (!(entry.flags & kJukeboxEntrySelected)) {
      ++index;
      continue;
    }
    const std::string path = SpecPath(&entry.file);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return kErrBadName;
    // "/m/a.mp3" gives the folder "/m/Disabled"; the rename below appends "/a.mp3", the rest of
    // the path from its slash on.
    const std::string folder = path.substr(0, slash + 1) + kDisabledFolder;
    if (OSErr status = NativeFolderCreate(folder.c_str()); status != noErr) return status;
    if (OSErr status = NativeFileRename(path.c_str(), (folder + path.substr(slash)).c_str()); status != noErr)
      return status;
    entry.flags |= kJukeboxEntryDisabled;
    // The erase shifts the vector, so the reference held in entry must not be used after this
    // call.
    RemoveJukeboxEntry(index);
  }
  return noErr;
}

OSErr DeleteSelectedJukeboxEntries() {
  for (int32_t index = 0; index < JukeboxEntryCount();) {
    if (!(gJukeboxEntries[size_t(index)].flags & kJukeboxEntrySelected)) {
      ++index;
      continue;
    }
    // The file goes first and the entry after it, so a file that cannot be moved stays in the
    // list, and the entries behind it are not tried.
    if (OSErr status = MoveToTrash(SpecPath(&gJukeboxEntries[size_t(index)].file)); status != noErr) return status;
    RemoveJukeboxEntry(index);
  }
  return noErr;
}

// Counts visible entries alone; one of unknown length adds 0.
int64_t JukeboxTotalSeconds() {
  int64_t total = 0;
  for (int32_t p = 0; p < gJukeboxVisibleCount; ++p)
    total += JukeboxEntrySeconds(gJukeboxEntries[size_t(gJukeboxOrder[size_t(p)])]);
  return total;
}

std::string JukeboxPositionText() {
  // Positions count from 0 but are shown from 1: position 2 of 12 reads "3 of 12", and no current
  // entry reads "0 of 12".
  const int32_t shown = gJukeboxPosition >= 0 && gJukeboxPosition < gJukeboxVisibleCount ? gJukeboxPosition + 1 : 0;
  return std::to_string(shown) + " of " + std::to_string(gJukeboxVisibleCount);
}
