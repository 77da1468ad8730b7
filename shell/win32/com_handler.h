// The callback objects that WebView2 takes (completion and event handlers):
// each is a reference-counted COM object whose Invoke calls a function.
// Written out because mingw-w64 has no WRL Callback.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include "shell/win32/com_support.h"

namespace brenwick {

template <class TInterface, class... TArgs>
class TComHandler final : public TInterface {
 public:
  using Body = std::function<HRESULT(TArgs...)>;

  explicit TComHandler(Body body) : FBody(std::move(body)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IidOf<TInterface>())) {
      *object = static_cast<TInterface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --FReferences;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(TArgs... args) override { return FBody ? FBody(args...) : S_OK; }

 private:
  ~TComHandler() = default;

  std::atomic<ULONG> FReferences{1};
  Body FBody;
};

namespace detail {
template <class TInterface, class... TArgs>
TComHandler<TInterface, TArgs...> HandlerTypeOf(HRESULT (STDMETHODCALLTYPE TInterface::*)(TArgs...));
}  // namespace detail

// The handler class for interface `I`, its arguments taken from I::Invoke.
template <class I>
using THandlerOf = decltype(detail::HandlerTypeOf(&I::Invoke));

// A new handler of interface `I` that calls `body`; the pointer owns its one reference.
template <class I, class F>
TComPtr<I> MakeHandler(F&& body) {
  return TComPtr<I>::Adopt(new THandlerOf<I>(std::forward<F>(body)));
}

}  // namespace brenwick
