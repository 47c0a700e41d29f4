// STAND-IN(docs): the document layer's defaults until it fills gDocuments at
// start-up. The settings block is not read from the preferences yet: every
// option keeps its default, off.
#include "model/docs_hooks.h"

namespace {

bool EditNotesInSelectionOnlyStandIn() { return false; }

}  // namespace

DocumentHooks gDocuments = {EditNotesInSelectionOnlyStandIn};
