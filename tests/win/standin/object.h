// The stand-in's COM objects: reference counting, QueryInterface over the interface chain of
// the generated recorder, and the record of every call under the object's name.
// REQUIRES: the program's main thread.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "record.h"
#include "standin_interfaces.h"

namespace standin {

// One reference to a COM object (the stand-in's or the program's).
template <typename T>
class Ref {
 public:
  Ref() = default;
  // Takes a reference of its own to `raw`.
  explicit Ref(T* raw) : ptr_(raw) {
    if (ptr_ != nullptr) ptr_->AddRef();
  }
  Ref(const Ref& other) : Ref(other.ptr_) {}
  Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~Ref() { reset(); }
  // Holds `raw`, whose one reference the caller hands over.
  static Ref adopt(T* raw) {
    Ref ref;
    ref.ptr_ = raw;
    return ref;
  }
  void reset() {
    if (ptr_ != nullptr) std::exchange(ptr_, nullptr)->Release();
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // Hands out one more reference, for an out-parameter.
  T* share() const {
    if (ptr_ != nullptr) ptr_->AddRef();
    return ptr_;
  }

 private:
  T* ptr_ = nullptr;
};

// "ICoreWebView2Settings9" for an IID of the table, else the IID in its usual text form.
std::string interface_name(REFIID iid);

// Creates a stand-in object with one reference, held by the returned Ref.
template <typename T, typename... Args>
Ref<T> make_object(Args&&... args) {
  return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}

// IUnknown and the record for an object implementing `Recorder`'s interface chain.
template <typename Recorder>
class Object : public Recorder {
 public:
  explicit Object(std::string name) : name_(std::move(name)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    check_thread(name_, "IUnknown.QueryInterface");
    HRESULT answer = E_NOINTERFACE;
    if (out != nullptr) *out = nullptr;
    if (out == nullptr) {
      answer = E_POINTER;
    } else if (IsEqualIID(iid, IID_IUnknown)) {
      answer = S_OK;
    } else {
      for (const GUID* known : Recorder::kChain) {
        if (IsEqualIID(iid, *known)) answer = S_OK;
      }
    }
    if (answer == S_OK) {
      *out = static_cast<Recorder*>(this);
      AddRef();
    }
    CallArgs args;
    args.add_utf8("iid", interface_name(iid));
    args.add_utf8("answer", hresult_text(answer));
    standin::record_call(name_, "IUnknown.QueryInterface", args);
    return answer;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    check_thread(name_, "IUnknown.AddRef");
    return ++references_;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    check_thread(name_, "IUnknown.Release");
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  const std::string& name() const { return name_; }

 protected:
  void record_call(const char* call, CallArgs& args) override {
    check_thread(name_, call);
    standin::record_call(name_, call, args);
  }
  HRESULT unhandled(const char*) override { return E_NOTIMPL; }

 private:
  std::string name_;
  ULONG references_ = 1;
};

// Whether a handler object the program handed over answers QueryInterface for `iid`, the
// interface it was handed over as. Records a fault when it does not: a real runtime reaches
// the program's objects through their interfaces, and a wrong IID there would fail on Windows.
bool answers_for(IUnknown* handler, REFIID iid, std::string_view call);

// Copies `text` into memory the caller frees with CoTaskMemFree, as the runtime does.
HRESULT copy_out(const std::wstring& text, LPWSTR* value);

}  // namespace standin
