// The pages of the user manual: the Help menu, the help icon of every
// dialog and the help command for the front window open one, from the
// "Manual" folder shipped beside the program or from the maker's web site.
// A page is a number: a dialog's page is its template id, a window's 5000
// plus a number by its kind, page 2 the manual's front page. User-interface
// thread only.
#pragma once
#include <cstdint>
#include <string>

// The help options byte: bit 7 help tags on, bit 6 pages from the local
// manual. It is the settings block's help byte, kept with the preferences.
constexpr uint8_t kHelpOptionTags = 0x80, kHelpOptionLocalManual = 0x40;
uint8_t& HelpOptions();

// The Help menu's items by position, and the item dialogs give.
constexpr int16_t kHelpItemTags = 6, kHelpItemLocalManual = 7, kHelpItemDialog = 100;

// Opens a help page. From item 3 on, item is a position in the Help menu:
// items 6 and 7 toggle the help tags and the local manual in *options (when
// options is given) and set their check marks, and open nothing; any other
// item takes its page from the 'KhmI' resource named by its text (the page
// argument stays when there is none). The page then opens from the local
// manual when it is not 0 and the local option is on or Option (Alt) is
// held; a page missing there is reported, naming the file, and nothing
// opens. Otherwise the online address of the page opens, unreported when
// it cannot.
void OpenHelpPage(int16_t item, int32_t page, uint8_t* options);
// The help command: the page of the front window by its kind; nothing for a
// kind without one.
void OpenHelpForFrontWindow();
// The check marks of Help Tags (bit 7) and Local Help (bit 6).
void UpdateHelpMenuChecks(uint8_t options);

// Where the local manual keeps a page: the front page in the "Manual"
// folder of the program's shared data, every other page as
// "Manual/Help<page>.shtml" below it.
std::string LocalHelpPagePath(int32_t page);
// The maker's address of the page; the site's front for page 0.
std::string OnlineHelpAddress(int32_t page);
