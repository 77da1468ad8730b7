// The callback objects that WebView2 takes (completion and event handlers):
// each is a reference-counted COM object whose Invoke calls a function.
// Written out because mingw-w64 has no WRL Callback.
#pragma once

#include <functional>
#include <utility>

#include "shell/win32/com_support.h"

namespace brenwick {

template <class TInterface, class... TArgs>
class TComHandler final : public TComObject<TInterface> {
 public:
  using Body = std::function<HRESULT(TArgs...)>;

  explicit TComHandler(Body body) : FBody(std::move(body)) {}

  HRESULT STDMETHODCALLTYPE Invoke(TArgs... args) override { return FBody ? FBody(args...) : S_OK; }

 private:
  ~TComHandler() override = default;
  bool Answers(REFIID iid) const override { return IsEqualIID(iid, IidOf<TInterface>()); }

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
