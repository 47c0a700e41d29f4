// STAND-IN(docs): the document layer's defaults until it fills gDocuments at
// start-up. The settings block is not read from the preferences yet: every
// option keeps its default, off.
#include "core/hook_slots.h"
#include "model/docs_hooks.h"

namespace {

bool EditNotesInSelectionOnlyStandIn() { return false; }


constexpr auto kDocumentsSlots = [](auto&& slot) {
  slot("EditNotesInSelectionOnly", &DocumentHooks::EditNotesInSelectionOnly, EditNotesInSelectionOnlyStandIn);
};
static_assert(ListsEverySlotOnce<DocumentHooks>(kDocumentsSlots));

}  // namespace

DocumentHooks gDocuments = RecordBySlotName<DocumentHooks>(kDocumentsSlots);

namespace {

const StandInListing kDocumentsListing("gDocuments", [](StandInReport report) {
  ReportStandInSlots("gDocuments", gDocuments, kDocumentsSlots, report);
});

}  // namespace
