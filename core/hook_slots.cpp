// The chain of stand-in listings. Each listing links itself in while the
// program's statics are made, before main, on one thread.
#include "core/hook_slots.h"

#include <cstring>
#include <vector>
#include <algorithm>

namespace {

StandInListing*& FirstListing() {
  static StandInListing* first = nullptr;
  return first;
}

}  // namespace

StandInListing::StandInListing(const char* recordName, void (*list)(StandInReport report))
    : recordName_(recordName), list_(list), next_(FirstListing()) {
  FirstListing() = this;
}

void StandInListing::ListStandInSlots(StandInReport report) {
  std::vector<const StandInListing*> listings;
  for (const StandInListing* listing = FirstListing(); listing != nullptr; listing = listing->next_) {
    listings.push_back(listing);
  }
  std::sort(listings.begin(), listings.end(), [](const StandInListing* a, const StandInListing* b) {
    return std::strcmp(a->recordName_, b->recordName_) < 0;
  });
  for (const StandInListing* listing : listings) listing->list_(report);
}
