// Filling a record of function pointers by slot name, and finding the slots
// that still hold their stand-ins.
//
// A stand-in file lists every slot of its record once, as a constexpr
// lambda that calls `slot(name, &Record::Slot, StandIn)` per slot, and
// hands the list to KESTEL_RECORD_OF_STAND_INS. The same list builds the
// record (a constant initialisation, so the record holds its stand-ins
// before any code runs, whatever the order of start-up) and later tells the
// debug listing which slots the owners have not filled. A slot named twice
// or left out fails the build through `ListsEverySlotOnce`.
#pragma once
#include <cstddef>
#include <type_traits>

// Called once per slot that still holds its stand-in.
using StandInReport = void (*)(const char* record, const char* slot);

template <class Record, class SlotList>
constexpr Record RecordBySlotName(SlotList list) {
  Record record{};
  list([&record](const char*, auto member, auto value) { record.*member = value; });
  return record;
}

// True when the list names every slot of the record exactly once: no member
// twice, and together as many bytes as the record (which holds nothing but
// its slots), so no slot is left out either.
template <class Record, class SlotList>
constexpr bool ListsEverySlotOnce(SlotList list) {
  std::size_t bytes = 0, index = 0;
  bool distinct = true;
  list([&](const char*, auto member, auto) {
    bytes += sizeof(std::remove_reference_t<decltype(std::declval<Record&>().*member)>);
    std::size_t earlier = 0;
    list([&](const char*, auto other, auto) {
      if constexpr (std::is_same_v<decltype(member), decltype(other)>) {
        if (earlier < index && member == other) distinct = false;
      }
      ++earlier;
    });
    ++index;
  });
  return distinct && bytes == sizeof(Record);
}

template <class Record, class SlotList>
void ReportStandInSlots(const char* recordName, const Record& live, SlotList list, StandInReport report) {
  list([&](const char* slotName, auto member, auto value) {
    using Slot = std::remove_reference_t<decltype(live.*member)>;
    const Slot standIn = value;
    if (live.*member == standIn) report(recordName, slotName);
  });
}

// One per record that has stand-ins, defined beside the record's stand-in
// list; ListStandInSlots walks them all, records in name order.
class StandInListing {
 public:
  StandInListing(const char* recordName, void (*list)(StandInReport report));
  static void ListStandInSlots(StandInReport report);

 private:
  const char* recordName_;
  void (*list_)(StandInReport report);
  StandInListing* next_;
};

// Defines the record `global` of type `Record` from `slotList` (stand-ins
// in slot order by name), fails the build unless the list names every slot
// once, and links the record into the stand-in listing. Used at file scope,
// after the anonymous namespace that holds the list.
#define KESTEL_RECORD_OF_STAND_INS(Record, global, slotList)                                    \
  static_assert(ListsEverySlotOnce<Record>(slotList), #global " must list every slot once");   \
  Record global = RecordBySlotName<Record>(slotList);                                           \
  static const StandInListing global##Listing(#global, [](StandInReport report) {               \
    ReportStandInSlots(#global, global, slotList, report);                                      \
  })
