// List views that dialogs lay out in place of a placeholder item of their
// template: rows the dialog supplies on demand, one selected at a time.
#pragma once

#include <cstdint>

#include "platform/win/manager/window.h"

// Replaces the placeholder item (destroyed) by a report list view of the
// same place and id; extendedStyle adds to full-row selection.
HWND ReplaceItemWithRowList(HWND dialog, int32_t item, uint32_t extendedStyle);
// Appends a column with its title and width.
void AddRowListColumn(HWND list, int32_t index, const char* title, int32_t width);
