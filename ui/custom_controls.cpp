// The drawing side of the custom-drawn controls: their states, the parts of
// a scroll bar, the drawing of bars, buttons and size boxes in the parent's
// port, the hover looks and the switch between custom and system drawing.
// Parts are computed in the parent's client coordinates and moved into the
// port's local coordinates (its origin) only to draw.
#include "ui/custom_controls.h"

#include <cstring>
#include <strings.h>

#include "core/pascal_strings.h"
#include "ui/control_buttons.h"
#include "core/win32_helpers.h"
#include "platform/draw/fonts.h"
#include "platform/draw/rect.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_schemes.h"
#include "ui/control_drawing_hooks.h"
#include "ui/custom_control_parts.h"
#include "ui/drawing_state.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_creation.h"

// One procedure shared by all subclassed size boxes. It stays set after a restore, and
// SizeBoxWindowProc needs it for every message but WM_PAINT.
WNDPROC gOriginalSizeBoxProc = nullptr;

namespace {

constexpr uint32_t kStateTag = 0x4B535478;  // 'KSTx'
// Clears the picture flag, so 0x16 compares as 6.
constexpr int32_t kStateFlagMask = ~kStateSecondPicture;

// Scheme colour entries.
constexpr int16_t kColourBackground = 89, kColourThumb = 90, kColourFrame = 91, kColourFace = 92,
                  kColourHoverFace = 93, kColourPressedFace = 94, kColourCheckedFace = 95,
                  kColourPopupFace = 68, kColourPopupCaption = 70, kColourCaption = 72, kColourSizeBoxFrame = 73;
// Style fields holding picture ids.
constexpr uint16_t kStyleHorizontalArrows = 1122, kStyleVerticalArrows = 1126, kStyleButtonPicture = 1130,
                   kStyleSecondButtonPicture = 1132, kStyleSizeBoxPicture = 1134;
// Size-box picture ids below this are not drawn.
constexpr int16_t kFirstAddOnPicture = 10005;
// Counts the terminator, so a caption has at most 127 characters and its length fits the Pascal
// length byte.
constexpr int32_t kCaptionCapacity = 128;

int32_t Unflagged(int32_t state) { return state & kStateFlagMask; }

// A size box paints itself in its own WM_PAINT, so it is just invalidated. The others are drawn at
// once in the parent's port.
void Draw(HWND control, bool horizontal, int16_t childKind) {
  if (childKind == kChildButton)
    DrawCustomButton(control);
  else if (childKind == kChildSizeBox)
    InvalidateRect(control, nullptr, false);
  else
    DrawCustomScrollBar(control, horizontal);
}

// The port of the control's parent made current with its drawing state and
// clip saved, and all of it given back when the scope ends.
class ParentPortScope {
 public:
  // The port is made current before state and clip are saved, because those calls work on the
  // current port. Without a port the scope changes nothing, and callers must test ok() before they
  // use Local.
  explicit ParentPortScope(HWND control)
      : saved_(TbPortCurrentGet()), port_(TbPortFromHwnd(GetParent(control))), clip_(TbRegionNew()) {
    if (port_ == nullptr) return;
    TbPortCurrentSet(port_);
    SaveDrawingState(&state_);
    TbClipGet(clip_);
  }
  // Clip and state go back while the parent's port is still current, and the earlier port is
  // selected last. The region is made even without a port, so it is disposed of in both cases.
  ~ParentPortScope() {
    if (port_ != nullptr) {
      TbClipSet(clip_);
      RestoreDrawingState(&state_);
      TbPortFlush(port_);
    }
    TbRegionDispose(clip_);
    TbPortCurrentSet(saved_);
  }
  // A copy would dispose of the region and restore the port a second time.
  ParentPortScope(const ParentPortScope&) = delete;
  ParentPortScope& operator=(const ParentPortScope&) = delete;

  bool ok() const { return port_ != nullptr; }
  // A rectangle of the parent's client area in the port's coordinates.
  Rect Local(Rect rect) const {
    // With portRect.top at 100, a client top of 10 becomes 110.
    TbRectOffset(&rect, port_->portRect.left, port_->portRect.top);
    return rect;
  }

 private:
  TbPort* saved_;
  TbPort* port_;
  TbRegion* clip_;
  DrawingState state_{};
};

// The frame takes the current fore colour, which the caller has to set first. The back colour
// stays at the face.
void FaceErasedAndFramed(const Rect& rect, int16_t face) {
  gSchemeDrawing.SetSchemeBackColor(face);
  TbRectErase(&rect);
  TbRectFrame(&rect);
}

void DrawArrow(const Rect& arrow, int16_t face, int16_t glyph) {
  FaceErasedAndFramed(arrow, face);
  // The glyph sits one pixel above the centre of the arrow's box.
  Rect raised = arrow;
  TbRectOffset(&raised, 0, -1);
  gSchemeDrawing.DrawStylePictureInRect(glyph, &raised, kStylePictureCentred);
}

// The caption of the button, or the empty text.
void ButtonCaption(HWND button, StringPtr out) {
  char text[kCaptionCapacity];
  const int32_t length = GetWindowText(button, text, kCaptionCapacity);
  out[0] = uint8_t(length < 0 ? 0 : length);
  std::memcpy(out + 1, text, out[0]);
}

// Unlike bars and buttons, the size box is drawn in a port of its own window. BeginPaint and
// EndPaint run even when there is no port, since an area left invalid would bring WM_PAINT again
// and again.
void PaintSizeBox(HWND box) {
  PAINTSTRUCT paint;
  BeginPaint(box, &paint);
  TbPort* port = TbPortCreateForWindow(box, nullptr, 0);
  if (port != nullptr) {
    TbPort* saved = TbPortCurrentGet();
    TbPortCurrentSet(port);
    DrawingState state;
    SaveDrawingState(&state);
    RECT client;
    GetClientRect(box, &client);
    Rect rect;
    RectFromWinRect(&client, &rect);
    TbRectOffset(&rect, port->portRect.left, port->portRect.top);
    gSchemeDrawing.SetSchemeForeColor(kColourSizeBoxFrame);
    TbRectFrame(&rect);
    // Steps inside the frame just drawn, so that the erase below doesn't cover it.
    TbRectInset(&rect, 1, 1);
    const int32_t look = Unflagged(GetScrollBarState(box));
    gSchemeDrawing.SetSchemeBackColor(look == kStateHover         ? kColourHoverFace
                                      : look == kStateChecked     ? kColourPressedFace
                                                                  : kColourFace);
    TbRectErase(&rect);
    const int16_t picture = GetStyleWord(kStyleSizeBoxPicture);
    if (picture >= kFirstAddOnPicture) gSchemeDrawing.DrawStylePictureInRect(picture, &rect, kStylePictureCentred);
    // The state is given back while the box's port is still current, and only then the earlier
    // port is selected.
    RestoreDrawingState(&state);
    TbPortCurrentSet(saved);
  }
  EndPaint(box, &paint);
}

// Compares the whole class name without regard to case. A failed GetClassName counts as no match.
bool ClassIs(HWND window, const char* name) {
  char className[32];
  return GetClassName(window, className, sizeof className) > 0 && strcasecmp(className, name) == 0;
}

// Passed through the LPARAM of EnumChildWindows. It can live on the stack of ForEachCustomControl
// because the enumeration finishes before that returns.
struct WalkData {
  CustomControlCallback callback;
  CustomControlContext* context;
  bool ended;
};

bool VisitChild(HWND child, LPARAM data) {
  auto* walk = reinterpret_cast<WalkData*>(data);
  const uint32_t style = uint32_t(GetWindowLongPtr(child, GWL_STYLE));
  int16_t kind = 0;
  if (ClassIs(child, "ScrollBar"))
    kind = (style & SBS_SIZEBOX) != 0 ? kChildSizeBox : kChildScrollBar;
  else if (ClassIs(child, "Button"))
    kind = kChildButton;
  // A child without a stored state is not drawn by the program and is passed over. Returning true
  // continues the enumeration.
  if (kind == 0 || !IsValidControlState(GetScrollBarState(child))) return true;
  walk->context->barKind = SB_CTL;
  walk->context->childKind = kind;
  // The direction has a meaning for scroll bars only. In a button's style the same bit belongs to
  // the button type, and the callbacks ignore the direction for buttons.
  walk->ended = walk->callback(child, (style & SBS_VERT) == 0, walk->context);
  return !walk->ended;
}

bool DrawControlCallback(HWND control, bool horizontal, CustomControlContext* context) {
  Draw(control, horizontal, context->childKind);
  // False keeps the walk going, so each control gets drawn.
  return false;
}

}  // namespace

bool IsCustomControlDrawing() {
  return (GetStyleByte(kStyleOptions) & kStyleOptionCustomScrollBars) != 0;
}

// A missing property reads as 0, and 0 - 0x4B535478 is negative as an int32_t, below the valid
// range.
int32_t GetScrollBarState(HWND window) { return int32_t(uint32_t(GetProp(window, kControlStateProp)) - kStateTag); }

// The style is looked up at each call, so a change of the custom-drawing option has to be in place
// before states are set. Removing the property makes the state invalid, which takes the control
// out of ForEachCustomControl.
void SetScrollBarState(HWND window, int32_t state) {
  if (IsCustomControlDrawing())
    SetProp(window, kControlStateProp, uintptr_t(uint32_t(state) + kStateTag));
  else
    RemoveProp(window, kControlStateProp);
}

// The upper bound 28 is the highest plain state, 12, with the picture flag 16 added.
bool IsValidControlState(int32_t state) { return state >= kStateInactive && state <= kLastValidState; }

bool IsCustomStateDrawable(int32_t state) {
  const int32_t plain = Unflagged(state);
  return plain != kStateHiddenInactive && plain != kStateHiddenActive;
}

int32_t ComputeScrollBarParts(HWND control, bool horizontal, Rect* firstArrow, Rect* secondArrow, Rect* thumb,
                              Rect* track, Rect* whole) {
  return ComputeBarGeometry(control, horizontal).Report(firstArrow, secondArrow, thumb, track, whole);
}

// The colours follow the state computed with the geometry, not the stored one, so a bar in an
// inactive window is drawn inactive whatever its property says.
void DrawCustomScrollBar(HWND control, bool horizontal) {
  if (!IsCustomStateDrawable(GetScrollBarState(control))) return;
  const BarGeometry bar = ComputeBarGeometry(control, horizontal);
  ParentPortScope scope(control);
  if (!scope.ok()) return;
  const Rect whole = scope.Local(bar.whole), first = scope.Local(bar.first), second = scope.Local(bar.second),
             track = scope.Local(bar.track), thumb = scope.Local(bar.thumb);
  // Limits the drawing to the bar. The scope puts the earlier clip back.
  TbClipRectSet(&whole);
  gSchemeDrawing.SetSchemeForeColor(kColourFrame);
  if (bar.state == kStateInactive) {
    TbRectPaint(&first);
    TbRectPaint(&second);
  } else {
    // The second arrow's picture id is in the word after the first one's: 1122 and 1124 for a
    // horizontal bar, 1126 and 1128 for a vertical one.
    const uint16_t glyphs = horizontal ? kStyleHorizontalArrows : kStyleVerticalArrows;
    DrawArrow(first,
              bar.state == kStateOverFirst      ? kColourHoverFace
              : bar.state == kStateFirstPressed ? kColourPressedFace
                                                : kColourFace,
              GetStyleWord(glyphs));
    DrawArrow(second,
              bar.state == kStateOverSecond      ? kColourHoverFace
              : bar.state == kStateSecondPressed ? kColourPressedFace
                                                 : kColourFace,
              GetStyleWord(uint16_t(glyphs + 2)));
  }
  // The track is erased before the thumb is drawn, because the thumb lies on it.
  FaceErasedAndFramed(track, kColourBackground);
  if (!TbRectIsEmpty(&thumb))
    FaceErasedAndFramed(thumb, bar.state == kStateOverThumb      ? kColourHoverFace
                               : bar.state == kStateThumbDragged ? kColourPressedFace
                                                                 : kColourThumb);
  gSchemeDrawing.SetSchemeBackColor(kColourBackground);
}

void DrawCustomButton(HWND button) {
  const int32_t state = GetScrollBarState(button);
  // Both tests are needed: a missing property gives an invalid state that IsCustomStateDrawable
  // alone would let through.
  if (!IsValidControlState(state) || !IsCustomStateDrawable(state)) return;
  ParentPortScope scope(button);
  if (!scope.ok()) return;
  RECT client;
  GetClientRect(button, &client);
  // Converts the rectangle as two points, its corners, into the parent's client coordinates.
  MapWindowPoints(button, GetParent(button), reinterpret_cast<POINT*>(&client), 2);
  Rect rect;
  RectFromWinRect(&client, &rect);
  rect = scope.Local(rect);

  Str255 caption;
  ButtonCaption(button, caption);
  const bool secondPicture = (state & kStateSecondPicture) != 0;
  const bool popup = PopupMenuOf(button) != 0;
  const int32_t look = Unflagged(state);
  // Later choices win: a popup button keeps its own face under the mouse, and the checked state
  // overrides both. A check box then shows the checked face, another button the pressed one.
  int16_t face = look == kStateHover ? kColourHoverFace : kColourFace;
  if (popup) face = kColourPopupFace;
  if (look == kStateChecked) face = IsCheckStyle(button) ? kColourCheckedFace : kColourPressedFace;
  gSchemeDrawing.SetSchemeForeColor(kColourFrame);
  FaceErasedAndFramed(rect, face);
  // The frame has been drawn by now, so the fore colour can change to that of the caption.
  gSchemeDrawing.SetSchemeForeColor(popup ? kColourPopupCaption : kColourCaption);
  if (popup) {
    // DrawRightAlignedCaption takes no arguments, so text and rectangle are handed over in the
    // scratch globals. The extra byte is the length byte.
    std::memcpy(gPascalScratch, caption, size_t(caption[0]) + 1);
    gScratchRect = rect;
    // caption[0] is the length: a caption of a single character stands for a picture and is not
    // drawn as text.
    gSchemeDrawing.DrawRightAlignedCaption();
  } else if (secondPicture || caption[0] == 1) {
    const uint16_t field = secondPicture ? kStyleSecondButtonPicture : kStyleButtonPicture;
    gSchemeDrawing.DrawStylePictureInRect(GetStyleWord(field), &rect, kStylePictureCentred);
  } else {
    TbFontInfo font{};
    TbFontInfoGet(&font);
    // Centres ascent plus descent in the button. With top 10, bottom 30, ascent 9 and descent 3
    // the baseline is 23, so the text spans 14 to 26 with 4 pixels free on either side.
    const int16_t baseline = int16_t(rect.top + (rect.bottom - rect.top + font.ascent - font.descent) / 2);
    DrawStringCentered(caption, &rect, baseline, 0);
  }
}

void SetControlCustomDrawing(HWND control, int16_t mode, bool flag) {
  if (mode == kCustomDrawButton) {
    // Hidden, the button no longer paints itself over the drawing in the parent, yet it remains a
    // child window that enumeration finds and that keeps its value.
    ShowWindow(control, SW_HIDE);
    int32_t state = kStateNormal;
    if (PopupMenuOf(control) == 0) {
      if (IsCheckStyle(control) && SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) state = kStateChecked;
      if (flag) state |= kStateSecondPicture;
    }
    SetScrollBarState(control, state);
  } else if (mode == kCustomDrawSizeBox) {
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtr(control, GWLP_WNDPROC));
    // A second subclassing could record SizeBoxWindowProc as its own original, and it would then
    // call itself without end.
    if (current != SizeBoxWindowProc) {
      if (gOriginalSizeBoxProc == nullptr) gOriginalSizeBoxProc = current;
      SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SizeBoxWindowProc));
    }
    // A state that is already valid is kept, so a repeated call doesn't reset the hover look.
    if (!IsValidControlState(GetScrollBarState(control))) SetScrollBarState(control, kStateNormal);
  }
}

void RestoreControlDrawing(HWND control, int16_t mode) {
  if (mode == kCustomDrawButton) {
    ShowWindow(control, SW_SHOWNA);
  } else if (mode == kCustomDrawSizeBox && gOriginalSizeBoxProc != nullptr &&
             reinterpret_cast<WNDPROC>(GetWindowLongPtr(control, GWLP_WNDPROC)) == SizeBoxWindowProc) {
    // Later messages, WM_PAINT included, go straight to the system's procedure again.
    SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gOriginalSizeBoxProc));
  }
}

LRESULT SizeBoxWindowProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PaintSizeBox(box);
    return 0;
  }
  // Everything but painting, such as the sizing drag, keeps its system behaviour.
  return CallWindowProc(gOriginalSizeBoxProc, box, message, wParam, lParam);
}

// Does nothing for a button without a valid state, so it may be called while custom drawing is
// off.
void SetCustomButtonChecked(HWND button, int32_t checked) {
  const int32_t state = GetScrollBarState(button);
  if (!IsValidControlState(state)) return;
  if (checked == kCheckedFromControl) checked = SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
  // Any other look, hover included, gives way to 2 or 6, and the picture flag survives: 0x13 with
  // checked 1 becomes 0x16.
  const int32_t wanted = (checked != 0 ? kStateChecked : kStateNormal) | (state & kStateSecondPicture);
  if (wanted == state) return;
  SetScrollBarState(button, wanted);
  DrawCustomButton(button);
}

void SetButtonChecked(HWND button, int32_t checked) {
  SetCustomButtonChecked(button, checked);
  // kCheckedFromControl just reads the control, so there is nothing to write back. A popup
  // button's value is its menu item and must not be overwritten with 0 or 1.
  if (checked != kCheckedFromControl && IsCheckStyle(button) && PopupMenuOf(button) == 0)
    SetChoiceControlValue(button, checked != 0 ? 1 : 0);
}

// Fills in the record here, and VisitChild sets barKind and childKind anew for each control, so a
// caller can start from an empty context.
bool ForEachCustomControl(CustomControlCallback callback, WindowRecord* record, CustomControlContext* context) {
  if (record == nullptr || record->window == 0 || !IsWindowVisible(record->window)) return false;
  context->record = record;
  WalkData walk{callback, context, false};
  EnumChildWindows(record->window, VisitChild, reinterpret_cast<LPARAM>(&walk));
  return walk.ended;
}

// Returns true after a change, which ends a ForEachCustomControl walk, so one walk changes the
// look of at most one control.
bool UpdateCustomControlHover(HWND control, bool horizontal, CustomControlContext* context) {
  const HWND parent = GetParent(control);
  POINT cursor;
  GetCursorPos(&cursor);
  const HWND under = WindowFromPoint(cursor);
  // The cursor may be over another window that covers the parent. The look is then left as it is.
  if (under != parent && !IsChild(parent, under)) return false;
  const int32_t state = GetScrollBarState(control);
  const int32_t look = Unflagged(state);
  if (!IsCustomStateDrawable(state) || look == kStateInactive) return false;
  ScreenToClient(parent, &cursor);
  const Point mouse{int16_t(cursor.y), int16_t(cursor.x)};

  int32_t wanted = look;
  if (context->childKind == kChildScrollBar) {
    const BarGeometry bar = ComputeBarGeometry(control, horizontal);
    if (bar.state == kStateInactive) return false;
    if (TbPointInRect(mouse, &bar.first))
      wanted = kStateOverFirst;
    else if (TbPointInRect(mouse, &bar.second))
      wanted = kStateOverSecond;
    else if (TbPointInRect(mouse, &bar.thumb))
      wanted = kStateOverThumb;
    else if (look >= kStateOverFirst && look <= kStateOverThumb)
      wanted = kStateNormal;
  } else {
    // Check-style buttons have no hover look.
    if (context->childKind == kChildButton && IsCheckStyle(control)) return false;
    Rect rect = ControlRectInParent(control);
    // The outermost pixel, where the frame is drawn, doesn't count as inside.
    TbRectInset(&rect, 1, 1);
    // The look moves just between normal and hover, so a checked or pressed button keeps its look
    // under the mouse.
    if (TbPointInRect(mouse, &rect) && look == kStateNormal)
      wanted = kStateHover;
    else if (!TbPointInRect(mouse, &rect) && look == kStateHover)
      wanted = kStateNormal;
  }
  if (wanted == look) return false;
  // The comparison was made without the picture flag, so it is put back here.
  SetScrollBarState(control, wanted | (state & kStateSecondPicture));
  Draw(control, horizontal, context->childKind);
  return true;
}

// A port without a window record, or a window of a kind not listed, is left alone.
void RedrawCustomControls(TbPort* port) {
  WindowRecord* record = FindWindowRecord(port);
  if (record == nullptr) return;
  switch (record->kind) {
    case kKindSections:
    case kKindEventEditor:
    case kKindSectionEventEditor:
    case kKindRemoteControl:
    case kKindMarkers:
    case kKindMixer:
    case kKindTracks:
    case kKindGraphicEditor: {
      CustomControlContext context{};
      ForEachCustomControl(DrawControlCallback, record, &context);
      break;
    }
    default: break;
  }
}

void SwitchScrollBarDrawing(bool wasCustom) {
  // The flags say which bar directions of a window the program draws. Bars in the other direction
  // are skipped.
  struct Switched {
    WindowRecord* record;
    bool vertical, horizontal;
  };
  const Switched windows[] = {
      {gGraphicEditorWindow, true, true}, {gTrackWindow, true, true},
      {gSectionsWindow, true, false},     {gEventEditorWindow, true, false},
      {gSectionEventEditorWindow, true, false}, {gRemoteControlWindow, true, false},
      {gMarkersWindow, true, false},        {gMixerWindow, false, true},
  };
  for (const Switched& w : windows) {
    if (w.record == nullptr || w.record->window == 0) continue;
    // Walks direct children only, whereas EnumChildWindows in ForEachCustomControl also reaches
    // nested ones.
    for (HWND child = GetWindow(w.record->window, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
      const uint32_t style = uint32_t(GetWindowLongPtr(child, GWL_STYLE));
      if (!ClassIs(child, "ScrollBar") || (style & SBS_SIZEBOX) != 0) continue;
      if (!((style & SBS_VERT) != 0 ? w.vertical : w.horizontal)) continue;
      // Must be read before the two calls below change it. Under custom drawing the real window is
      // hidden, so visibility is known only from the state; otherwise WS_VISIBLE tells it.
      const bool wasShown = wasCustom ? IsCustomStateDrawable(GetScrollBarState(child)) : (style & WS_VISIBLE) != 0;
      ShowWindow(child, wasCustom ? SW_SHOWNA : SW_HIDE);
      // Goes by the style now in force: with custom drawing on the state is stored, with it off
      // the property is removed.
      SetScrollBarState(child, wasShown ? kStateNormal : kStateInactive);
    }
  }
}

void EnsureSizeBox(WindowRecord* record) {
  if (record == nullptr || record->window == 0) return;
  // The box is kept in the record and created once. If creation fails the field stays 0, and the
  // next call tries again.
  if (record->sizeGrip == 0)
    record->sizeGrip = CreateRawScrollBar(record->window, WS_VISIBLE | SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN);
  if (record->sizeGrip == 0) return;
  if (IsCustomControlDrawing())
    SetControlCustomDrawing(record->sizeGrip, kCustomDrawSizeBox, false);
  else
    RestoreControlDrawing(record->sizeGrip, kCustomDrawSizeBox);
  // Whichever procedure is now in place repaints the whole box.
  InvalidateRect(record->sizeGrip, nullptr, true);
}
