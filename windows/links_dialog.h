// The Links dialog: the song's linked files in a list, the details of the
// selected one, and the presses that replace, rename or show its file. It
// is run by RunLinksDialog (declared with the menus' other audio-file
// commands). User-interface thread only.
#pragma once
#include <cstdint>

constexpr int16_t kLinksDialog = 552;
enum LinksDialogItem : int32_t {
  kLinksList = 3,
  kLinksChange = 5,
  kLinksWhere = 8,
  kLinksSize = 9,
  kLinksCreated = 10,
  kLinksModified = 11,
  kLinksFormat = 12,
  kLinksShow = 18,
  kLinksRename = 19,
};
// The list's columns.
enum LinksColumn : int32_t { kLinksLockColumn = 0, kLinksFileColumn = 1, kLinksUsesColumn = 2 };
