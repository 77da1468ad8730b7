// The start-up information that lets a new process inherit only the handles
// given, whatever else this process holds inheritable at that moment (the
// runner's tools, and the reader of the outputs at the program's end).
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

namespace brenwick {

// Limits inheritance to `handles`.
class InheritOnly {
 public:
  InheritOnly(HANDLE* handles, std::size_t count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    FBuffer.resize(size);
    FList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(FBuffer.data());
    FReady = InitializeProcThreadAttributeList(FList, 1, 0, &size) &&
             UpdateProcThreadAttribute(FList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                       count * sizeof(HANDLE), nullptr, nullptr);
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  ~InheritOnly() {
    if (FList != nullptr) DeleteProcThreadAttributeList(FList);
  }
  bool Ready() const { return FReady; }
  LPPROC_THREAD_ATTRIBUTE_LIST List() const { return FList; }

 private:
  std::vector<char> FBuffer;
  LPPROC_THREAD_ATTRIBUTE_LIST FList = nullptr;
  bool FReady = false;
};

}  // namespace brenwick
