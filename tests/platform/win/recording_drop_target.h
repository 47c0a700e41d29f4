// A drop target for the window-layer tests that writes down what it hears
// (what, where, with which keys) and takes a drop with copy, keeping the
// file list it was given.
#pragma once
#include <string>
#include <vector>

#include "platform/win/manager/drag_drop.h"

class RecordingTarget final : public IDropTarget {
 public:
  struct Call {
    std::string what;
    POINT at;
    uint32_t keys;
  };
  std::vector<Call> calls;
  std::vector<std::string> dropped;  // the file list of the last drop
  uint32_t references = 1;
  bool refuse = false;

  HRESULT QueryInterface(const GUID&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override { return --references; }
  HRESULT DragEnter(IDataObject* data, uint32_t keys, POINT at, uint32_t* effect) override {
    calls.push_back({"enter", at, keys});
    const FORMATETC files{CF_HDROP, 0, 0, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    *effect = refuse || data->QueryGetData(&files) != S_OK ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragOver(uint32_t keys, POINT at, uint32_t* effect) override {
    calls.push_back({"over", at, keys});
    *effect = refuse ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls.push_back({"leave", {}, 0});
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, uint32_t keys, POINT at, uint32_t* effect) override {
    calls.push_back({"drop", at, keys});
    FORMATETC files{CF_HDROP, 0, 0, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&files, &medium) == S_OK) {
      DropFilesRead(medium.hGlobal, &dropped);
      ReleaseStgMedium(&medium);
    }
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }

  std::vector<std::string> Whats() const {
    std::vector<std::string> found;
    for (const Call& call : calls) found.push_back(call.what);
    return found;
  }
};

