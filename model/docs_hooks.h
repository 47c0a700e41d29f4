// What the song model needs of the document layer: the options of the
// settings block that it reads. The document layer keeps the settings with
// the preferences and fills gDocuments at start-up; until then the defaults
// answer (see model/standin_docs.cpp).
#pragma once

struct DocumentHooks {
  // Options ▸ "Edit Notes in Selection Only": selection walks start at the
  // edit range's start instead of the list's.
  bool (*EditNotesInSelectionOnly)();
};
extern DocumentHooks gDocuments;
