// Waveform drawing. Samples drawn directly are first measured into an
// overview of the visible ticks, so both ways give the same pixels and share
// one walk over entries.
#include "audiofiles/waveform_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/audio_positions.h"
#include "audiofiles/overview_blocks.h"
#include "audiofiles/overview_builder.h"
#include "audiofiles/overview_jobs.h"
#include "audiofiles/overview_upkeep.h"
#include "core/pascal_strings.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
#include "model/tempo_samples.h"
#include "model/track_outputs_audio.h"
#include "platform/draw/shapes.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

constexpr int32_t kLaneRowMargin = 2;  // rows of a sub-lane no level reaches
constexpr int32_t kLevelRounding = 128;
constexpr int32_t kLevelShift = 8;
constexpr uint8_t kFastOverviewsBit = 0x01;
// One above the highest level: "no level" in a column's lowest.
constexpr int32_t kNoRunLevel = kOverviewTopLevel + 1;
// The entries a column's walk takes at a time while they fit in it.
constexpr int32_t kEntriesInABatch = 32;

// The entries of one channel as the walk reads them.
struct ChannelEntries {
  const uint8_t* entries = nullptr;
  int32_t count = 0;
  int32_t firstTick = 1;  // the tick of entry 0
  // The block's summary (a group's records per kOverviewSummaryGroup
  // entries), or null: overviews measured for one drawing have none.
  const uint8_t* summary = nullptr;
};

// Fills a one-pixel column or row span of the lane; nothing outside it.
void PaintSpan(const WaveformView& view, int32_t left, int32_t right, int32_t top, int32_t bottom) {
  left = std::max<int32_t>(left, view.lane.left);
  right = std::min<int32_t>(right, view.lane.right);
  if (left >= right || top >= bottom) return;
  const Rect r{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
  TbRectPaint(&r);
}

// One column of a waveform: the rows from the lowest to the highest level
// of the ticks the column takes.
void DrawWaveformStroke(const WaveformView& view, int32_t x, int16_t top, int16_t height, int32_t low, int32_t high) {
  PaintSpan(view, x, x + 1, OverviewValueToY(top, height, low), OverviewValueToY(top, height, high) + 1);
}

// The first tick after `tick` that the view puts in a later column than
// x (the column of `tick`), found from the scale and then made exact
// against WaveformTickToX itself, so the columns are those it gives.
int64_t NextColumnTick(const WaveformView& view, int32_t tick, int32_t x) {
  const auto columnOf = [&](int64_t t) {
    return WaveformTickToX(view, int32_t(std::min<int64_t>(t, INT32_MAX)));
  };
  double estimate = view.firstTick + std::ceil((double(x) + 1 - view.originX) / view.pixelsPerTick);
  // A scale of 0 (or none) puts every tick in one column.
  if (!(estimate > double(tick) + 1)) estimate = double(tick) + 1;
  if (estimate > double(INT32_MAX)) estimate = double(INT32_MAX);
  auto next = int64_t(estimate);
  while (next > int64_t(tick) + 1 && columnOf(next - 1) > x) --next;
  while (next < INT32_MAX && columnOf(next) <= x) ++next;
  return next;
}

// Draws one channel's entries from entry `index` (whose first tick is
// `tick`) into the sub-lane: each column the lowest and highest level of
// the entries that start in it, runs of silence left out, and the zero
// line under the audio the entries cover in view. A column's entries are
// taken in one tight loop up to the column's last tick, so a zoomed-out
// view of a long overview costs a few instructions an entry.
void DrawChannel(const ChannelEntries& channel, int32_t index, int32_t tick, const WaveformView& view, int16_t top,
                 int16_t height) {
  const uint8_t* entries = channel.entries;
  const int32_t count = channel.count;
  int64_t at = tick;
  // The entries before the view are passed over.
  for (; index < count && at < view.firstTick; ++index) {
    at += OverviewEntryTicks(entries[2 * index], entries[2 * index + 1]);
  }
  while (index < count && at < view.endTick) {
    const int32_t x = WaveformTickToX(view, int32_t(at));
    if (x >= view.lane.right) break;
    const int64_t columnEnd = std::min<int64_t>(NextColumnTick(view, int32_t(at), x), view.endTick);
    int32_t low = INT32_MAX;
    int32_t high = INT32_MIN;
    // Whole summary groups are taken while they start at a group's first
    // entry and end inside the column; the entries before the first such
    // group and after the last one go one by one or in batches. The same
    // lowest and highest as the entries themselves give.
    bool groups = channel.summary != nullptr;
    // Batches of entries are taken in a loop without branches while a
    // whole batch starts inside the column; the last few one by one.
    bool batches = true;
    while (index < count && at < columnEnd) {
      if (groups) {
        if (index % kOverviewSummaryGroup != 0) {
          const int32_t lo = entries[2 * index];
          const int32_t b = entries[2 * index + 1];
          ++index;
          if (lo + b > kOverviewTopLevel) {
            at += b;
          } else {
            low = std::min(low, lo);
            high = std::max(high, lo + b);
            ++at;
          }
          continue;
        }
        const OverviewSummaryRecord group = ReadOverviewSummaryRecord(channel.summary, index / kOverviewSummaryGroup);
        if (at + group.ticks <= columnEnd) {
          if (group.low <= group.high) {
            low = std::min(low, group.low);
            high = std::max(high, group.high);
          }
          at += group.ticks;
          index = std::min(count, index + kOverviewSummaryGroup);
          continue;
        }
        groups = false;
      }
      if (batches && count - index >= kEntriesInABatch) {
        int32_t batchLow = kNoRunLevel, batchHigh = -1;
        int32_t ticks = 0;
        for (int32_t i = index; i < index + kEntriesInABatch; ++i) {
          const int32_t lo = entries[2 * i];
          const int32_t b = entries[2 * i + 1];
          const bool run = lo + b > kOverviewTopLevel;
          ticks += run ? b : 1;
          batchLow = std::min(batchLow, run ? kNoRunLevel : lo);
          batchHigh = std::max(batchHigh, run ? -1 : lo + b);
        }
        if (at + ticks <= columnEnd) {
          if (batchLow <= batchHigh) {
            low = std::min(low, batchLow);
            high = std::max(high, batchHigh);
          }
          at += ticks;
          index += kEntriesInABatch;
          continue;
        }
        batches = false;
      }
      const int32_t lo = entries[2 * index];
      const int32_t b = entries[2 * index + 1];
      ++index;
      if (lo + b > kOverviewTopLevel) {  // a run of silence
        at += b;
        continue;
      }
      low = std::min(low, lo);
      high = std::max(high, lo + b);
      ++at;
    }
    if (low <= high) DrawWaveformStroke(view, x, top, height, low, high);
  }
  // The zero line reaches as far as the entries cover, up to the view's
  // end (the same colour as the columns: painted after them, the same
  // pixels). Whole groups that end before the view's end are passed at once.
  while (channel.summary != nullptr && index < count && index % kOverviewSummaryGroup == 0) {
    const int32_t ticks = ReadOverviewSummaryRecord(channel.summary, index / kOverviewSummaryGroup).ticks;
    if (at + ticks >= view.endTick) break;
    at += ticks;
    index = std::min(count, index + kOverviewSummaryGroup);
  }
  for (; index < count && at < view.endTick; ++index) {
    at += OverviewEntryTicks(entries[2 * index], entries[2 * index + 1]);
  }
  const int32_t zeroStart = WaveformTickToX(view, std::max(view.firstTick, channel.firstTick));
  const int32_t zeroEnd = WaveformTickToX(view, int32_t(std::min<int64_t>(at, view.endTick)));
  const int32_t zeroRow = OverviewValueToY(top, height, kOverviewZeroLine);
  PaintSpan(view, zeroStart, zeroEnd, zeroRow, zeroRow + 1);
}

// Each channel block of a packed overview; false for a block that breaks
// the layout (a damaged overview is not drawn).
bool ChannelBlocks(uint8_t* bytes, int32_t size, std::vector<uint8_t*>* blocks) {
  int64_t offset = 0;
  while (size - offset >= kOverviewHeaderBytes && blocks->size() < size_t(kOverviewMaxChannels)) {
    AudioOverview header;
    std::memcpy(&header, bytes + offset, sizeof header);
    const int64_t length = OverviewChannelBlockBytes(header);
    if (length > size - offset) return false;
    blocks->push_back(bytes + offset);
    offset += length;
    if (header.link == 0) break;
  }
  return !blocks->empty();
}

int16_t SubLaneHeight(const WaveformView& view, size_t channels) {
  const int32_t height = view.lane.bottom - view.lane.top;
  return int16_t(channels > 1 ? height / 2 : height);
}

class ForeColourSwap {
 public:
  explicit ForeColourSwap(const TbRGBColor& colour) {
    TbColorForeGet(&saved_);
    TbColorForeSet(&colour);
  }
  ~ForeColourSwap() { TbColorForeSet(&saved_); }
  ForeColourSwap(const ForeColourSwap&) = delete;
  ForeColourSwap& operator=(const ForeColourSwap&) = delete;

 private:
  TbRGBColor saved_{};
};

// Paints one column span of the lane (rows in either order).
void PaintColumn(const Rect& lane, int32_t x, int32_t rowA, int32_t rowB) {
  if (x < lane.left || x >= lane.right) return;
  const int32_t top = std::max<int32_t>(std::min(rowA, rowB), lane.top);
  const int32_t bottom = std::min<int32_t>(std::max(rowA, rowB) + 1, lane.bottom);
  if (top >= bottom) return;
  const Rect r{int16_t(top), int16_t(x), int16_t(bottom), int16_t(x + 1)};
  TbRectPaint(&r);
}

// The frames of one sub-lane's channel, one by one.
void DrawSampleChannel(const std::vector<double>& values, const SampleWaveformView& view, int16_t top,
                       int16_t height, const SampleScale& scale) {
  const auto columnOf = [&](size_t i) {
    return int32_t(std::clamp(double(view.originX) + std::trunc(double(i) * view.pixelsPerFrame), double(INT16_MIN),
                              double(INT16_MAX)));
  };
  const auto rowOf = [&](size_t i) { return SampleValueToY(top, height, values[i], scale.zero, scale.half); };
  if (values.empty()) return;
  const int32_t zeroRow = SampleValueToY(top, height, scale.zero, scale.zero, scale.half);
  const int32_t zeroEnd = std::min<int32_t>(columnOf(values.size() - 1) + 1, view.lane.right);
  for (int32_t x = std::max<int32_t>(view.originX, view.lane.left); x < zeroEnd; ++x)
    PaintColumn(view.lane, x, zeroRow, zeroRow);
  if (view.pixelsPerFrame >= 1.0) {
    for (size_t i = 0; i < values.size(); ++i) {
      const int32_t x = columnOf(i), y = rowOf(i);
      if (i > 0 && x > columnOf(i - 1)) {
        // The line from the sample before, column by column.
        const int32_t px = columnOf(i - 1), py = rowOf(i - 1);
        for (int32_t col = px; col < x; ++col) {
          const int32_t a = py + (col - px) * (y - py) / (x - px);
          const int32_t b = py + (col + 1 - px) * (y - py) / (x - px);
          PaintColumn(view.lane, col, a, b);
        }
      }
      PaintColumn(view.lane, x, y, y);
      if (view.pixelsPerFrame > 1.0) {
        PaintColumn(view.lane, x - 1, y, y);
        PaintColumn(view.lane, x + 1, y, y);
        PaintColumn(view.lane, x, y - 1, y + 1);
      }
    }
    return;
  }
  int32_t column = columnOf(0), low = rowOf(0), high = low, last = low;
  for (size_t i = 1; i < values.size(); ++i) {
    const int32_t x = columnOf(i), y = rowOf(i);
    if (x != column) {
      PaintColumn(view.lane, column, low, high);
      // The next column starts from where this one ended.
      column = x;
      low = std::min(last, y);
      high = std::max(last, y);
    } else {
      low = std::min(low, y);
      high = std::max(high, y);
    }
    last = y;
  }
  PaintColumn(view.lane, column, low, high);
}

}  // namespace

int16_t RatioToY(int16_t top, int16_t height, double a, double b) {
  const double share = a / b;
  return int16_t(top + std::trunc(std::clamp(share, 0.0, 1.0) * (height - kLaneRowMargin)));
}

int16_t SampleValueToY(int16_t top, int16_t height, double value, double zero, double half) {
  return RatioToY(top, height, value - zero + half, 2 * half);
}

OSErr DrawSamplesAtSampleZoom(Handle audioData, const SampleWaveformView& view) {
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(audioData, &scale); status != noErr)
    return status == kErrUnreadableSamples ? status : kErrAudioDataSize;
  if (!(view.pixelsPerFrame > 0) || view.lane.right <= view.originX) return noErr;
  const int64_t first = std::max<int64_t>(view.firstFrame, 0);
  // The frames up to one past the lane's right edge, so the last line
  // reaches it.
  const auto count = int64_t(std::ceil(double(view.lane.right - view.originX) / view.pixelsPerFrame)) + 2;
  int64_t audioEnd = 0;
  LastAudioRegionEnd(audioData, &audioEnd);
  const int64_t frames = std::min(count, audioEnd - first);
  if (frames <= 0) return noErr;
  const std::vector<AudioRegion> records = CopyRegionRecords(AudioChannelDataOf(audioData)->regions);
  std::vector<std::vector<double>> values(size_t(scale.channels));
  constexpr int32_t kSampleDrawBufferBytes = 65536;
  const int32_t capacity = kSampleDrawBufferBytes / scale.bytesPerFrame;
  std::vector<uint8_t> buffer(size_t(capacity) * size_t(scale.bytesPerFrame));
  for (int64_t at = 0; at < frames;) {
    const auto piece = int32_t(std::min<int64_t>(capacity, frames - at));
    if (OSErr status = ReadEditFrames(records, scale, first + at, piece, buffer.data()); status != noErr)
      return status;
    for (int16_t c = 0; c < scale.channels; ++c)
      for (int32_t f = 0; f < piece; ++f) values[size_t(c)].push_back(ReadEditValue(buffer.data(), scale, c, f));
    at += piece;
  }
  const ForeColourSwap colour(view.colour);
  const int32_t laneHeight = view.lane.bottom - view.lane.top;
  const auto height = int16_t(scale.channels > 1 ? laneHeight / 2 : laneHeight);
  for (int16_t c = 0; c < scale.channels; ++c)
    DrawSampleChannel(values[size_t(c)], view, int16_t(view.lane.top + c * height), height, scale);
  return noErr;
}

int16_t OverviewValueToY(int16_t top, int16_t height, int32_t value) {
  return int16_t(top + ((value * (height - kLaneRowMargin) + kLevelRounding) >> kLevelShift));
}

int32_t WaveformTickToX(const WaveformView& view, int32_t tick) {
  const double x = view.originX + std::floor((double(tick) - view.firstTick) * view.pixelsPerTick);
  return int32_t(std::clamp(x, double(INT16_MIN), double(INT16_MAX)));
}

void DrawOverviewWaveform(Handle overview, const WaveformView& view) {
  int32_t size = 0;
  auto* bytes = static_cast<uint8_t*>(overview != 0 ? TbHandleDerefSized(overview, &size) : nullptr);
  std::vector<uint8_t*> blocks;
  if (bytes == nullptr || !ChannelBlocks(bytes, size, &blocks)) return;
  const ForeColourSwap colour(view.colour);
  const int16_t height = SubLaneHeight(view, blocks.size());
  for (size_t c = 0; c < blocks.size(); ++c) {
    AudioOverview header;
    std::memcpy(&header, blocks[c], sizeof header);
    ChannelEntries channel{blocks[c] + kOverviewHeaderBytes, int32_t(header.count), 1};
    // A summary of another group size or size than the entries give is
    // not used (the block then draws from its entries alone).
    if (header.summaryGroup == kOverviewSummaryGroup &&
        int64_t(header.summaryBytes) == OverviewSummaryBytes(header.count))
      channel.summary = channel.entries + (int64_t(header.count) + 1) * kOverviewEntryBytes;
    // From the cached entry when it is not past the view's first tick.
    int32_t index = 0;
    int32_t tick = 1;
    if (header.drawTick != 0 && int64_t(header.drawTick) <= view.firstTick && header.drawEntry <= header.count) {
      index = int32_t(header.drawEntry);
      tick = int32_t(header.drawTick);
    }
    // Up to the first entry that reaches the view: whole summary groups
    // that end before it are passed at once.
    while (index < channel.count) {
      if (channel.summary != nullptr && index % kOverviewSummaryGroup == 0) {
        const int32_t ticks = ReadOverviewSummaryRecord(channel.summary, index / kOverviewSummaryGroup).ticks;
        if (int64_t(tick) + ticks <= view.firstTick) {
          tick += ticks;
          index = std::min(channel.count, index + kOverviewSummaryGroup);
          continue;
        }
      }
      const int32_t ticks = OverviewEntryTicks(channel.entries[2 * index], channel.entries[2 * index + 1]);
      if (tick + ticks > view.firstTick) break;
      tick += ticks;
      ++index;
    }
    header.drawTick = uint32_t(tick);
    header.drawEntry = uint32_t(index);
    std::memcpy(blocks[c], &header, sizeof header);
    DrawChannel(channel, index, tick, view, int16_t(view.lane.top + int32_t(c) * height), height);
  }
}

OSErr DrawWaveformFromSamples(Handle audioData, const WaveformView& view) {
  OverviewSource source;
  const OSErr readable = OverviewSourceOf(audioData, gCurrentSection, &source);
  if (readable == kErrUnreadableSamples) return readable;
  if (readable != noErr) return kErrAudioDataSize;
  const int32_t last = std::min(view.endTick - 1, OverviewLastTick(audioData));
  if (last < view.firstTick) return noErr;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kOverviewReadBufferBytes]);
  if (!buffer) return kErrMemFull;
  std::vector<OverviewChannel> channels;
  const OSErr status =
      BuildOverviewChannels(source, view.firstTick, last, nullptr, buffer.get(), kOverviewReadBufferBytes, &channels);
  if (status != noErr) return status;
  const ForeColourSwap colour(view.colour);
  const int16_t height = SubLaneHeight(view, channels.size());
  for (size_t c = 0; c < channels.size(); ++c) {
    const ChannelEntries entries{channels[c].entries.data(), channels[c].EntryCount(), view.firstTick};
    DrawChannel(entries, 0, view.firstTick, view, int16_t(view.lane.top + int32_t(c) * height), height);
  }
  return noErr;
}

bool DrawTrackWaveform(Handle audioData, const WaveformView& view) {
  CollectBuiltOverviews();
  AudioChannelData* data = AudioChannelDataOf(audioData);
  if (data == nullptr || data->regions == 0) return false;
  if (data->overviewState == kOverviewStateUnreadable) return false;
  const int32_t bits = data->format.bits;
  const int32_t channels = data->format.channels;
  int64_t frames = 0;
  LastAudioRegionEnd(audioData, &frames);
  const int64_t frameBytes = std::max<int64_t>(int64_t((bits + 7) / 8) * channels, 1);
  const bool fast = (gSettingsBlock[kSettingOverviews] & kFastOverviewsBit) != 0;
  if (!fast && frames > kLargestOverviewedAudioBytes / frameBytes) {
    if (!CancelTrackOverviewBuild(audioData)) DropTrackOverview(audioData);
    DrawWaveformFromSamples(audioData, view);
    return false;
  }
  data = AudioChannelDataOf(audioData);
  // An overview from before the regions or the tempo map changed (by an
  // edit, an undo, a recording or a file read) is built again.
  if (data->overview != 0 && OverviewStamp(data->overview) != OverviewFingerprint(audioData, gCurrentSection)) {
    DropTrackOverview(audioData);
    data = AudioChannelDataOf(audioData);
  }
  if (data->overview != 0) {
    DrawOverviewWaveform(data->overview, view);
    return false;
  }
  if (data->overviewState == kOverviewStateNone) {
    DrawWaveformFromSamples(audioData, view);
    return false;
  }
  if (data->overviewState != kOverviewStateBuilding || !IsOverviewJobPending(audioData)) {
    const OSErr queued = QueueOverviewJob(audioData);
    if (queued == kErrUnreadableSamples) return false;
    if (queued != noErr) {
      // No builder to be had: the overview is built here and now.
      OSErr status = noErr;
      const Handle built = BuildTrackOverview(audioData, 1, 0, &status);
      StoreBuiltOverview(audioData, built);
      data = AudioChannelDataOf(audioData);
      if (data->overview != 0) {
        DrawOverviewWaveform(data->overview, view);
      } else {
        DrawWaveformFromSamples(audioData, view);
      }
      return false;
    }
  }
  DrawWaveformFromSamples(audioData, view);
  return true;
}

StringPtr GetAudioLaneLabel(int16_t n) {
  gPascalScratch[0] = 0;
  return AppendIndexedString(kAudioStringList, int16_t(n - 1), gPascalScratch);
}
