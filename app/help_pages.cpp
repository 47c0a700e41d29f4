// A page of the local manual is looked for before anything is handed to
// the desktop: a missing page is the user's to hear of, in the program's
// own words, and nothing opens; the online pages are the desktop's affair
// and go unreported, as the web browser reports for itself.
#include "app/help_pages.h"

#include <sys/stat.h>

#include <cerrno>
#include <iterator>

#include "app/menu_bar.h"
#include "app/window_procedures.h"
#include "core/user_feedback.h"
#include "model/menu_switches.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/program_path.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/types.h"
#include "platform/win/manager/window_ports.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"

namespace {

constexpr ResType kHelpItemType = FourCC("KhmI");
constexpr int32_t kFrontPage = 2;
constexpr const char* kOnlineHelp = "https://kestel.example/help/";
// The window pages, 5000 plus the entry of the window's kind (none for 0).
constexpr int16_t kWindowPageBase = 5000;
constexpr int16_t kWindowPages[] = {0, 0, 3, 14, 5, 4, 8, 6, 7, 16, 19, 9, 20, 21, 22, 11, 12, 0, 1, 17, 18, 23, 24};
constexpr int32_t kKeyboardPage = 5025, kGeneratorPage = 5018;

// The program's shared data: "share/kestel" beside the program's folder.
std::string SharedDataFolder() {
  char path[4096];
  if (ProgramFilePath(path, sizeof path) != noErr) return "share/kestel";
  std::string folder = path;
  folder.erase(folder.find_last_of('/') + 1);
  return folder + "share/kestel";
}

// The page that the 'KhmI' resource named by the Help item's text holds
// after its first word; the given page without one.
int32_t PageOfHelpItem(int16_t item, int32_t page) {
  HMENU help = 0;
  if (GetHelpMenu(&help) != noErr) return page;
  Str255 text;
  GetMenuItemPString(help, item, text);
  if (text[0] == 0) return page;
  const Handle resource = TbResourceGetNamed(kHelpItemType, text);
  int32_t size = 0;
  const void* bytes = resource != 0 ? TbHandleDerefSized(resource, &size) : nullptr;
  if (bytes == nullptr || size < 8) return page;
  return int32_t(ReadBE32(static_cast<const uint8_t*>(bytes) + 4));
}

void OpenLocalPage(int32_t page) {
  const std::string path = LocalHelpPagePath(page);
  struct stat info {};
  OSErr status = stat(path.c_str(), &info) != 0 ? StatusFromErrno(errno) : noErr;
  if (status == noErr && !S_ISREG(info.st_mode)) status = kErrFileNotFound;
  if (status == noErr) status = OpenWithDesktop(path);
  if (status == noErr) return;
  FileSpec spec{};
  if (TbPathToFileSpec(path.c_str(), &spec) == noErr) {
    ReportFileError(&spec, status);
  } else {
    ReportError(status);
  }
}

}  // namespace

uint8_t& HelpOptions() { return gSettingsBlock[kSettingHelpPage]; }

std::string LocalHelpPagePath(int32_t page) {
  const std::string manual = SharedDataFolder() + "/Manual/";
  if (page == kFrontPage) return manual + "KestelManual.html";
  return manual + "Manual/Help" + std::to_string(page) + ".shtml";
}

std::string OnlineHelpAddress(int32_t page) {
  return page == 0 ? kOnlineHelp : kOnlineHelp + std::to_string(page);
}

void UpdateHelpMenuChecks(uint8_t options) {
  HMENU help = 0;
  if (GetHelpMenu(&help) != noErr) return;
  CheckMenuItemAt(help, kHelpItemTags, (options & kHelpOptionTags) != 0);
  CheckMenuItemAt(help, kHelpItemLocalManual, (options & kHelpOptionLocalManual) != 0);
}

void OpenHelpPage(int16_t item, int32_t page, uint8_t* options) {
  if (item >= 3) {
    if (item == kHelpItemTags || item == kHelpItemLocalManual) {
      // A switch of the menu: it opens no page.
      if (options == nullptr) return;
      *options ^= item == kHelpItemTags ? kHelpOptionTags : kHelpOptionLocalManual;
      UpdateHelpMenuChecks(*options);
      return;
    }
    page = PageOfHelpItem(item, page);
  }
  if (page != 0 && ((HelpOptions() & kHelpOptionLocalManual) != 0 || IsKeyDown(kKeyCodeOption))) {
    OpenLocalPage(page);
  } else {
    OpenWithDesktop(OnlineHelpAddress(page));
  }
}

void OpenHelpForFrontWindow() {
  TbPort* front = GetFrontWindowPort(true);
  if (front == nullptr) return;
  const WindowRecord* record = ProgramWindowRecord(front);
  const int16_t kind = record != nullptr ? record->kind : GetWindowKindProp(TbHwndFromPort(front));
  int32_t page = 0;
  if (kind == kKindKeyboard) {
    page = kKeyboardPage;
  } else if (kind == kKindGenerator) {
    page = kGeneratorPage;
  } else if (kind >= 0 && kind < int16_t(std::size(kWindowPages)) && kWindowPages[kind] != 0) {
    page = kWindowPageBase + kWindowPages[kind];
  }
  if (page != 0) OpenHelpPage(0, page, nullptr);
}
