// Finding plug-in files: the per-file callback that lists plug-ins, the
// walk of the default plug-in folders and a whole scan with its cache. The
// folder walk itself is the general one of docs/folder_walk.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "docs/folder_walk.h"
#include "platform/types.h"

// The depth every plug-in folder is walked to.
constexpr int16_t kPluginFolderDepth = 3;

// The kind a walked file lists as by its type and name, or -1 when it is
// no plug-in file.
int32_t ScanFileKind(const ScanFileInfo& file);
// The plug-in filter by the file's type, then AddPluginFile.
OSErr ScanFileCallback(ScanContext* context);
// Announces one file in the progress window; -128 when the user cancelled.
OSErr ScanProgressStep(const char* fileName);
// Walks the user's VST folder, the system VST folders (when the user's
// walk returned 0) and the CLAP folders with the callback of the context.
// The first non-zero status of the VST folders, else the CLAP folders'.
OSErr ScanDefaultFolders(ScanContext* context, const char* const* filters, int32_t filterCount);
// A whole scan: the cache loaded, the default folders walked, the cache
// written back. The start-up scan passes progress mode 2.
OSErr RescanPlugins(int16_t progressMode, bool refreshList, bool dropMissing);

// The folders a scan walks.
// The user's VST folder: the preferences' text, else the registry's, else
// ~/.vst ($KESTEL_HOME/vst under KESTEL_HOME). Read once per run.
const std::string& UserPluginFolder();
// Lets the next scan read the user's folder again.
void ForgetUserPluginFolder();
// VST_PATH and LXVST_PATH when either is set, else the system's VST
// folders (/usr/lib/vst, /usr/local/lib/vst, /usr/lib/lxvst,
// /usr/local/lib/lxvst), whatever KESTEL_HOME says.
std::vector<std::string> SystemPluginFolders();
// CLAP_PATH when set, else /usr/lib/clap, whatever KESTEL_HOME says.
std::vector<std::string> ClapPluginFolders();
