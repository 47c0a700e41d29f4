// The folders the program keeps its files in: the shared settings folder
// "DevuvaRuzirudeda" beside the other programs' data, the system folders by
// their classic CSIDL numbers, the add-on resources folder, the `FileSpec`
// records of names within them, and files deleted with their resource
// companion. Folders the program makes or claims get the default umask:
// usable by the user's own programs, never writable by other users.
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"

// The shared settings folder's name, as appended to a system folder.
constexpr char kCompanyFolder[] = "/DevuvaRuzirudeda";

// The CSIDL numbers callers name folders by.
constexpr int32_t kCsidlPersonal = 0x05;
constexpr int32_t kCsidlCommonAppData = 0x23;
constexpr int32_t kCsidlCommonDocuments = 0x2E;

// The folder of the CSIDL (made when missing) with the subfolder appended
// and made when missing (the default umask: never open to everyone), then
// "/" and the name; a name that begins with "/" is appended as it is. On
// any failure the program's own folder takes the place of the folder, so
// the caller always gets a path. Returns the status of the failure, or 0.
OSErr GetFolderPathWithSubfolder(char* out, int32_t size, int32_t csidl, const char* subfolder, const char* name);
// The same in "/DevuvaRuzirudeda", as a `FileSpec`.
OSErr GetCompanyFolderSpec(FileSpec* out, const char* name, int32_t csidl);
// The add-on resources folder, ending in "/" (the program-relative writable
// folder); out holds 260 bytes.
OSErr GetAddOnResourcesPath(char* out);
// Makes the folder (and its parents) with the default umask; noErr when it
// is there already, kErrDuplicateFile when a file has its name.
OSErr CreateDirectoryWithFullControl(const char* path);
// Gives an existing folder the permissions a new one gets, taking away any
// write permission of other users; kErrFileNotFound without the folder.
OSErr SetFolderFullControl(const char* path);
// Deletes the file and then its resource companion, the sidecar
// "<name>.rsrc"; a companion that does not exist is no error.
OSErr DeleteFileWithResFork(const FileSpec* spec);
// A `FileSpec` with volume 0, folder 0 and the name.
OSErr MakeSimpleFileSpec(const char* name, int16_t length, FileSpec* out);
