// The least of COM that the window layer's objects share: result codes
// with their published values, interface ids and the counted interface
// every object derives from. Objects are C++ classes with the methods
// their callers call, in the published order.
#pragma once
#include <atomic>
#include <cstdint>

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0, E_NOTIMPL = HRESULT(0x80004001), E_NOINTERFACE = HRESULT(0x80004002),
                  E_POINTER = HRESULT(0x80004003), E_UNEXPECTED = HRESULT(0x8000FFFF), E_FAIL = HRESULT(0x80004005),
                  E_OUTOFMEMORY = HRESULT(0x8007000E), E_INVALIDARG = HRESULT(0x80070057),
                  REGDB_E_CLASSNOTREG = HRESULT(0x80040154);
// HRESULT_FROM_WIN32 of ERROR_FILE_NOT_FOUND and ERROR_CANCELLED.
constexpr HRESULT kHresultFileNotFound = HRESULT(0x80070002), kHresultCancelled = HRESULT(0x800704C7);
constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }

struct GUID {
  uint32_t Data1;
  uint16_t Data2, Data3;
  uint8_t Data4[8];
};
bool operator==(const GUID& a, const GUID& b);
constexpr GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// What the layer's objects share: the count of references, the release at
// zero and the answer for the one interface an object gives beside
// IUnknown. An object starts with one reference, its maker's.
template <typename Interface>
class Counted : public Interface {
 public:
  uint32_t AddRef() override { return ++count_; }
  uint32_t Release() override {
    const uint32_t left = --count_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Counted() = default;
  HRESULT Answer(const GUID& iid, const GUID& own, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!(iid == own) && !(iid == IID_IUnknown)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<Interface*>(this);
    return S_OK;
  }

 private:
  std::atomic<uint32_t> count_{1};
};
