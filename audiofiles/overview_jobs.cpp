// The builder thread and its queue. One lock guards the queue, the list of
// finished jobs and the builder count; it is held for a few instructions by
// either side and never while a build reads or the user-interface thread
// waits. Appending a job and the thread's last look at the queue take the
// same lock, so a job appended while the thread finishes is either taken by
// it or starts a new thread.
#include "audiofiles/overview_jobs.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "audiofiles/overview_blocks.h"
#include "audiofiles/overview_builder.h"
#include "audiofiles/overview_upkeep.h"
#include "core/engine_lock.h"
#include "core/ui_hooks.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/section.h"
#include "platform/memory.h"
#include "platform/threads.h"

namespace {

// A build and what it reads, all of it the job's own.
struct OverviewJob {
  Handle audioData = 0;
  Handle regions = 0;        // a copy of the track's region table
  Handle conductorList = 0;  // a copy of the section's tempo events
  Section section{};         // a copy of the section, pointing at that list
  OverviewSource source;
  std::vector<NativeFile> files;  // of each region, taken from the audio file table
  int32_t lastTick = 1;
  uint32_t fingerprint = 0;  // of the audio and tempo map the copies hold
  OSErr status = noErr;
  std::vector<OverviewChannel> channels;

  ~OverviewJob() {
    if (regions != 0) TbHandleDispose(regions);
    if (conductorList != 0) TbHandleDispose(conductorList);
  }
};

struct OverviewBuilder {
  std::mutex lock;
  std::condition_variable stopped;
  std::deque<std::unique_ptr<OverviewJob>> queued;
  std::unique_ptr<OverviewJob> building;  // the job the thread works on
  std::vector<std::unique_ptr<OverviewJob>> finished;
  Thread* thread = nullptr;  // the last thread started, joined by the next start or stop
};

// Set to make the running build stop (tested before each chunk it reads)
// and the builder take no further job.
std::atomic<bool> gOverviewCancel{false};
// Builder threads running: 0 or 1. Changed under the builder's lock only.
int32_t gOverviewBuilderCount = 0;

OverviewBuilder& Builder() {
  static OverviewBuilder builder;
  return builder;
}

void SetOverviewState(Handle audioData, int8_t state) {
  if (!TbHandleIsValid(audioData)) return;
  if (AudioChannelData* data = AudioChannelDataOf(audioData)) data->overviewState = state;
}

// The job's overview built on the builder thread from its own copies,
// stopping with -128 as soon as gOverviewCancel is set.
void BuildTrackOverviewInBackground(OverviewJob* job, uint8_t* buffer) {
  if (buffer == nullptr) {
    job->status = kErrMemFull;
    return;
  }
  job->status = BuildOverviewChannels(job->source, 1, job->lastTick, &gOverviewCancel, buffer,
                                      kOverviewReadBufferBytes, &job->channels);
}

// One job: the build, then the windows that draw overviews asked to redraw,
// which collects the result on the user-interface thread.
void RunOverviewJob(OverviewJob* job, uint8_t* buffer) {
  BuildTrackOverviewInBackground(job, buffer);
  RequestWindowUpdate(kKindGraphicEditor);
  RequestWindowUpdate(kKindTracks);
}

void RunOverviewJobs(void*) {
  OverviewBuilder& b = Builder();
  ThreadSetPriority(kThreadPriorityBelowNormal);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kOverviewReadBufferBytes]);
  for (;;) {
    OverviewJob* job = nullptr;
    {
      std::lock_guard<std::mutex> hold(b.lock);
      if (b.building) b.finished.push_back(std::move(b.building));
      if (b.queued.empty() || gOverviewCancel.load()) {
        gOverviewBuilderCount = 0;
        b.stopped.notify_all();
        break;
      }
      b.building = std::move(b.queued.front());
      b.queued.pop_front();
      job = b.building.get();
    }
    RunOverviewJob(job, buffer.get());
  }
}

// A job with its copies, or null when a copy cannot be made.
std::unique_ptr<OverviewJob> MakeOverviewJob(Handle audioData, OSErr* status) {
  std::unique_ptr<OverviewJob> job(new (std::nothrow) OverviewJob());
  if (!job || gCurrentSection == nullptr) {
    *status = job ? kErrParam : kErrMemFull;
    return nullptr;
  }
  job->audioData = audioData;
  {
    // The clock writes the section's run-time fields (its conductor place)
    // as it plays; the copy is taken while its step is kept out.
    EngineEditScope clockKeptOut;
    std::memcpy(&job->section, gCurrentSection, sizeof job->section);
  }
  *status = OverviewSourceOf(audioData, &job->section, &job->source);
  if (*status != noErr) return nullptr;
  job->lastTick = OverviewLastTick(audioData);
  job->fingerprint = OverviewFingerprint(audioData, gCurrentSection);
  if ((*status = TbHandleDuplicate(job->source.regions, &job->regions)) != noErr) return nullptr;
  job->source.regions = job->regions;
  // The builder never looks into the audio file table, which an import may
  // move while it runs: each region's file is taken here.
  int32_t tableBytes = 0;
  const auto* regions = static_cast<const AudioRegion*>(TbHandleDerefSized(job->regions, &tableBytes));
  for (int32_t i = 0; regions != nullptr && i < tableBytes / kRegionSize; ++i) {
    const AudioFileEntry* entry = AudioFileEntryAt(regions[i].fileIndex);
    job->files.push_back(entry != nullptr ? NativeFile(entry->file) : kNoNativeFile);
  }
  job->source.regionFiles = job->files.data();
  job->source.regionFileCount = int32_t(job->files.size());
  if (gCurrentSection->conductorList != 0) {
    if ((*status = TbHandleDuplicate(gCurrentSection->conductorList, &job->conductorList)) != noErr) return nullptr;
  }
  job->section.conductorList = job->conductorList;
  return job;
}

void JoinFinishedThread(OverviewBuilder& b) {
  if (b.thread != nullptr) ThreadJoin(b.thread);
  b.thread = nullptr;
}

}  // namespace

OSErr QueueOverviewJob(Handle audioData) {
  OverviewBuilder& b = Builder();
  OSErr status = noErr;
  std::unique_ptr<OverviewJob> job = MakeOverviewJob(audioData, &status);
  if (!job) {
    if (status == kErrUnreadableSamples) SetOverviewState(audioData, kOverviewStateUnreadable);
    return status;
  }
  bool start = false;
  {
    std::lock_guard<std::mutex> hold(b.lock);
    b.queued.push_back(std::move(job));
    if (gOverviewBuilderCount == 0) {
      gOverviewBuilderCount = 1;
      start = true;
    }
  }
  if (start) {
    // The thread before has said it is done; its record is freed here.
    JoinFinishedThread(b);
    gOverviewCancel.store(false);
    b.thread = ThreadStart(RunOverviewJobs, nullptr, false);
    if (b.thread == nullptr) {
      std::lock_guard<std::mutex> hold(b.lock);
      b.queued.pop_back();
      gOverviewBuilderCount = 0;
      return kErrMemFull;  // no thread to be had: the system is out of resources
    }
  }
  SetOverviewState(audioData, kOverviewStateBuilding);
  return noErr;
}

int32_t CollectBuiltOverviews() {
  OverviewBuilder& b = Builder();
  std::vector<std::unique_ptr<OverviewJob>> done;
  {
    std::lock_guard<std::mutex> hold(b.lock);
    done.swap(b.finished);
  }
  int32_t stored = 0;
  for (const std::unique_ptr<OverviewJob>& job : done) {
    if (!TbHandleIsValid(job->audioData)) continue;
    AudioChannelData* data = AudioChannelDataOf(job->audioData);
    if (data == nullptr || data->overviewState != kOverviewStateBuilding) continue;
    const Handle block = job->status == noErr ? PackOverviewChannels(job->channels) : 0;
    StampOverview(block, job->fingerprint);
    StoreBuiltOverview(job->audioData, block);
    if (block != 0) ++stored;
  }
  return stored;
}

void WaitForOverviewBuilder() {
  OverviewBuilder& b = Builder();
  std::deque<std::unique_ptr<OverviewJob>> dropped;
  std::vector<std::unique_ptr<OverviewJob>> unused;
  {
    std::unique_lock<std::mutex> hold(b.lock);
    gOverviewCancel.store(true);
    b.stopped.wait(hold, [&] { return gOverviewBuilderCount == 0; });
    dropped.swap(b.queued);
    unused.swap(b.finished);
  }
  JoinFinishedThread(b);
  gOverviewCancel.store(false);
  for (const auto& job : dropped) SetOverviewState(job->audioData, kOverviewStateReady);
  for (const auto& job : unused) SetOverviewState(job->audioData, kOverviewStateReady);
}

bool IsOverviewBuildRunning() {
  OverviewBuilder& b = Builder();
  std::lock_guard<std::mutex> hold(b.lock);
  return gOverviewBuilderCount != 0;
}

bool IsOverviewJobPending(Handle audioData) {
  OverviewBuilder& b = Builder();
  std::lock_guard<std::mutex> hold(b.lock);
  if (b.building && b.building->audioData == audioData) return true;
  for (const auto& job : b.queued) {
    if (job->audioData == audioData) return true;
  }
  for (const auto& job : b.finished) {
    if (job->audioData == audioData) return true;
  }
  return false;
}
