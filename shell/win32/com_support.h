// The little of COM that the WebView2 layer needs, written out because
// mingw-w64 has no WRL: an owning interface pointer, the interface
// identifiers by type (the header's IID_ constants: __uuidof does not link
// with mingw for these interfaces), and strings handed out by the browser.
#pragma once

#include <atomic>
#include <string>
#include <utility>

#include <windows.h>
#include <WebView2.h>

namespace brenwick {

template <class T>
class TComPtr {
 public:
  TComPtr() = default;
  // Takes a reference of its own.
  explicit TComPtr(T* object) : FObject(object) {
    if (FObject) FObject->AddRef();
  }
  TComPtr(const TComPtr& other) : TComPtr(other.FObject) {}
  TComPtr(TComPtr&& other) noexcept : FObject(std::exchange(other.FObject, nullptr)) {}
  TComPtr& operator=(TComPtr other) noexcept {
    std::swap(FObject, other.FObject);
    return *this;
  }
  ~TComPtr() { Reset(); }

  // Adopts a reference that the caller already holds (a newly made object).
  static TComPtr Adopt(T* object) {
    TComPtr out;
    out.FObject = object;
    return out;
  }

  void Reset() {
    if (T* object = std::exchange(FObject, nullptr)) object->Release();
  }
  T* Get() const { return FObject; }
  T* operator->() const { return FObject; }
  explicit operator bool() const { return FObject != nullptr; }
  // For out-parameters: releases what is held and hands out the slot.
  T** Receive() {
    Reset();
    return &FObject;
  }

 private:
  T* FObject = nullptr;
};

// Defined only for the interfaces this layer asks for or implements: another
// one fails to link.
template <class T>
const IID& IidOf();

#define SKELMAR_WEBVIEW2_IID(name)  \
  template <>                       \
  inline const IID& IidOf<name>() { \
    return IID_##name;              \
  }

SKELMAR_WEBVIEW2_IID(ICoreWebView2_4)
SKELMAR_WEBVIEW2_IID(ICoreWebView2Settings3)
SKELMAR_WEBVIEW2_IID(ICoreWebView2Settings4)
SKELMAR_WEBVIEW2_IID(ICoreWebView2Controller2)
SKELMAR_WEBVIEW2_IID(ICoreWebView2ProcessFailedEventArgs2)
SKELMAR_WEBVIEW2_IID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)
SKELMAR_WEBVIEW2_IID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)
SKELMAR_WEBVIEW2_IID(ICoreWebView2ExecuteScriptCompletedHandler)
SKELMAR_WEBVIEW2_IID(ICoreWebView2WebMessageReceivedEventHandler)
SKELMAR_WEBVIEW2_IID(ICoreWebView2NavigationStartingEventHandler)
SKELMAR_WEBVIEW2_IID(ICoreWebView2NavigationCompletedEventHandler)
SKELMAR_WEBVIEW2_IID(ICoreWebView2NewWindowRequestedEventHandler)
SKELMAR_WEBVIEW2_IID(ICoreWebView2PermissionRequestedEventHandler)
SKELMAR_WEBVIEW2_IID(ICoreWebView2ProcessFailedEventHandler)
SKELMAR_WEBVIEW2_IID(ICoreWebView2DownloadStartingEventHandler)

#undef SKELMAR_WEBVIEW2_IID

// IUnknown for a COM object of ours that implements `TInterface`: a count of
// references that deletes the object at zero, and QueryInterface answering
// IUnknown and whatever Answers accepts. Made with one reference, its maker's.
template <class TInterface>
class TComObject : public TInterface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown) && !Answers(iid)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<TInterface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --FReferences;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~TComObject() = default;
  virtual bool Answers(REFIID iid) const = 0;

 private:
  std::atomic<ULONG> FReferences{1};
};

// The interface `T` of `object`, or an empty pointer when it has none (an
// older runtime lacks the newer interfaces).
template <class T, class U>
TComPtr<T> QueryAs(U* object) {
  TComPtr<T> out;
  if (object) object->QueryInterface(IidOf<T>(), reinterpret_cast<void**>(out.Receive()));
  return out;
}

// A string the browser handed out: converted to UTF-8 and freed, whether or
// not `result` says the call succeeded. `ok` (optional) tells whether a string
// came back at all.
std::string TakeCoString(HRESULT result, LPWSTR text, bool* ok = nullptr);
// The same, kept in UTF-16.
std::wstring TakeCoWideString(HRESULT result, LPWSTR text, bool* ok = nullptr);

}  // namespace brenwick
