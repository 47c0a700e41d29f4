// The help tag of the part of a window under the pointer, asked of the
// code of the window's kind. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/types.h"
#include "ui/help_tag_record.h"

// The tag of the window of the port at the screen point: true when the
// window's kind has one there (the record filled), false otherwise.
bool GetHelpTagForPoint(TbPort* port, Point screen, HelpTagRecord* record);
// Part n of the record's string list: its area gScratchRect of the current
// port (the port's whole area when gScratchRect is empty) on the screen, its
// title entry 2n + 1 and, unless second is -1, its text entry 2n + 2.
// Nothing for n < 0.
void SetHelpTagFromRect(HelpTagRecord* record, int16_t n, int16_t second);
