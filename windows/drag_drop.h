// Drag and drop between the program's windows and from the desktop. A drag
// out of a window (jukebox songs, a graphic-editor selection, a plug-in, a
// section) puts what it carries into the shell's file list, as paths or as
// pseudo names that encode the program's own data, and runs the drag of the
// window layer. Every window that takes drops has a drop target: it shows
// where a drop would land and hands what is dropped to the window it lands
// on. All of it runs on the user-interface thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/port.h"
#include "platform/types.h"
#include "platform/win/gdi/image_list.h"
#include "platform/win/manager/drag_drop.h"
#include "platform/win/manager/win_types.h"

// The flavour types a drag names.
constexpr OSType kFlavorFile = FourCC("hfs ");             // a file: its full path
constexpr OSType kFlavorEditorSelection = FourCC("phfs");  // a graphic-editor selection
constexpr OSType kFlavorPlugin = FourCC("DPlU");           // a plug-in of the Plug-Ins window
constexpr OSType kFlavorSection = FourCC("DSeC");          // a section of the Sections window
// The creator code that starts a pseudo name.
constexpr OSType kPseudoNameCreator = FourCC("KSTx");
// The program's private clipboard format that targets look for.
constexpr UINT kPrivateDragFormat = 514;
// A pseudo name or path of this many characters or more is refused.
constexpr int32_t kDropNameLimit = 259;

// Feedback bits of the drag state.
constexpr uint8_t kDropFeedbackOverTarget = 0x10, kDropFeedbackHighlight = 0x40;

// The drag in progress, so that targets inside the program can look at what
// comes, and what its targets show.
struct DragState {
  HIMAGELIST imageList = 0;
  bool imageDragging = false;
  POINT hotSpot{};           // the pointer inside the dragged area
  OSType flavorType = 0;     // 0 while no drag of the program runs
  const void* data = nullptr;
  int32_t dataSize = 0;
  int16_t sourceKind = 0;
  RECT highlight{};          // the row framed as the drop place
  int16_t targetRow = 0;     // the row shown + 1; 0 for none
  uint8_t feedback = 0;      // kDropFeedback* bits
  uint32_t jukeboxScrollDelay = 0;
  uint32_t lastLeaveTick = 0;  // platform ticks of the last DragLeave
};
extern DragState gDragState;
// The platform tick at which a drag last left one of the program's windows;
// while fewer than 61 ticks have passed since, the frame timer skips the
// service pass (0: none; the pass clears it when it runs).
extern uint32_t gIdleHoldOffTick;

// A flavour routine: adds the drag's data to the flavour list. ownFlavor is
// 1 for types other than 'hfs ' and 'phfs'. Returns 0 or a status.
using DragFlavorProc = OSErr (*)(Handle list, OSType type, const void* data, int32_t size, const RECT* area,
                                 uint8_t ownFlavor);

// Adds a flavour to the list (a 32-bit count, then one FORMATETC and its
// STGMEDIUM per flavour): the data of a type goes into the one shell file
// list of the drag, made on the first call: an 'hfs ' drag's data is a
// FileSpec, put in as its full path; the program's own types as their
// pseudo names. kErrUnimplemented (-4) for another type, kErrParam for a
// name that is too long or a file with no path, kErrMemFull when the list
// cannot grow.
OSErr AddDragFlavor(Handle list, OSType type, const void* data, int32_t size);
// Records the drag, lets the flavour routine (AddDragFlavor when null) fill
// a new flavour list, and when it returns 0 runs the drag with copy as the
// only effect. Afterwards the drag state is cleared, the image ended and
// destroyed and the list with every medium released. Returns the flavour
// routine's status, or kErrMemFull when there is no flavour list.
OSErr RunOleDrag(DragFlavorProc addFlavor, HIMAGELIST image, OSType type, const void* data, int32_t size,
                 int16_t sourceKind);
// The graphic editor's selection carried off (editors/selection_drop.h):
// a drag of the editor-selection flavour with a picture of the area (the
// current port's) as its image. A drop on the editor puts the selection
// there; a drop anywhere else, outside the program's windows included,
// takes nothing and changes nothing.
void RunEditorSelectionDrag(const Rect* area);
// An image list holding a picture of the area (port coordinates) of the
// current port, for a drag to show; the pointer's place inside the area
// becomes the drag's hot spot. 0 when there is no port or the area is empty.
HIMAGELIST CreateDragImage(const Rect* area);
// Ends the dragged image and the capture it holds, when an image is dragged.
void EndDragImage();

// The pseudo name of the program's own data: the creator and the type as
// 32-bit values in memory order, then two characters per byte (its low
// nibble + '0', its high nibble as a signed value + '0'). kErrParam when it
// would be kDropNameLimit characters or more.
OSErr MakePseudoName(OSType type, const uint8_t* data, int32_t size, std::string* name);
// The type and bytes of a dropped name that is one of the program's pseudo
// names; false for any other name (a real file name that happens to start
// like one included): the type must be one of the program's own, the pairs
// whole and in range, and the data not empty.
bool DecodePseudoName(const std::string& name, OSType* type, std::vector<uint8_t>* data);

// The effect of a drop from the key state and the effects allowed: with
// Control copy, else move; with Shift move; otherwise move, else copy.
uint32_t ChooseDropEffect(uint32_t keyState, uint32_t allowed);

// Makes a drop target for the window with the window's kind, registers it
// and returns it; null when it cannot.
void* RegisterDropTarget(HWND window);
// Revokes the window's target and lets it go.
void RevokeDropTarget(HWND window, void* target);
// True while a drag is over one of the program's windows.
bool IsDragOverProgram();

// What a drop on a window of the kind does with the data: text becomes the
// window's text; each name of a file list is handed on (pseudo names to the
// window they are meant for, files to be opened, imported or listed).
void HandleDrop(HWND window, int16_t kind, IDataObject* data);
