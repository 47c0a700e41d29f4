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

}  // namespace

KESTEL_RECORD_OF_STAND_INS(DocumentHooks, gDocuments, kDocumentsSlots);
