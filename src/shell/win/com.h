// Small COM helpers for the Windows backend: an owning interface pointer, a callback object
// that forwards a runtime's Invoke to a C++ function, and strings the runtime allocates.
// Internal to src/shell/win. REQUIRES: main thread (the runtime calls back on it).
#pragma once

#include <windows.h>
// windows.h first: objbase.h relies on its types.
#include <objbase.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "platform/text.h"

namespace quillora::shell::win {

// Holds one reference to a COM object.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a reference of its own to `raw`.
  static ComPtr share(T* raw) {
    ComPtr ptr;
    ptr.ptr_ = raw;
    if (raw != nullptr) raw->AddRef();
    return ptr;
  }
  ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
    if (ptr_ != nullptr) ptr_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (ptr_ != nullptr) std::exchange(ptr_, nullptr)->Release();
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // For out-parameters: releases what is held and hands out the slot.
  T** put() {
    reset();
    return &ptr_;
  }
  // Asks the object for another of its interfaces; empty when it has none.
  template <typename U>
  ComPtr<U> query(const GUID& iid) const {
    ComPtr<U> other;
    if (ptr_ != nullptr) ptr_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  T* ptr_ = nullptr;
};

// IUnknown for a heap object that implements the one COM interface `I` (identified by `iid`):
// reference counted, created with one reference, deleted when the last one is released.
template <typename I>
class ComObject : public I {
 public:
  explicit ComObject(const GUID& iid) : iid_(iid) {}
  virtual ~ComObject() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  GUID iid_;
  std::atomic<ULONG> references_{1};
};

// A COM object implementing one callback interface `I` whose Invoke is `function`.
template <typename I, typename... Args>
class Callback final : public ComObject<I> {
 public:
  Callback(const GUID& iid, std::function<HRESULT(Args...)> function)
      : ComObject<I>(iid), function_(std::move(function)) {}

  static ComPtr<I> make(const GUID& iid, std::function<HRESULT(Args...)> function) {
    ComPtr<I> ptr;
    *ptr.put() = new Callback(iid, std::move(function));
    return ptr;
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  std::function<HRESULT(Args...)> function_;
};

// Takes a string the runtime allocated with CoTaskMemAlloc: converts it to UTF-8 and frees it.
inline std::string take_string(LPWSTR text) {
  if (text == nullptr) return {};
  std::string utf8 = platform::to_utf8(text);
  CoTaskMemFree(text);
  return utf8;
}

// "0x8007007E": how an HRESULT is named in reports, with the system's text where it has one.
std::string describe_hresult(HRESULT result);

}  // namespace quillora::shell::win
