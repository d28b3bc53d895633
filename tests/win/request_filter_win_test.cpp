// The bridge's address filter: registered for every request source where the runtime offers
// ICoreWebView2_22, with the first interface's call otherwise.
//
// The web view here is a bare vtable laid out from the SDK's interface table (slot numbers
// below), not from the backend's declarations, so a slot mistake there shows as a failure.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "shell/win/request_filter_win.h"

namespace quillora::shell::win {
namespace {

// From tests/data/webview2/interfaces.json: 3 (IUnknown) + the methods of the bases + index.
constexpr int kSlotAddFilter = 57;                  // ICoreWebView2::AddWebResourceRequestedFilter
constexpr int kSlotAddFilterWithSourceKinds = 123;  // ICoreWebView2_22::...WithRequestSourceKinds
constexpr int kSlots = 125;

struct Call {
  int slot;
  std::wstring uri;
  int context;
  unsigned source_kinds;
  bool operator==(const Call&) const = default;
};
void PrintTo(const Call& call, std::ostream* out) {
  *out << "{slot " << call.slot << ", " << platform::to_utf8(call.uri) << ", context "
       << call.context << ", source kinds 0x" << std::hex << call.source_kinds << std::dec << "}";
}

// A web view that records the filter calls and answers `result`.
struct FakeWebView {
  void** vtable;
  bool has_source_kinds;
  HRESULT result;
  std::vector<Call> calls;
};

HRESULT STDMETHODCALLTYPE query(FakeWebView* self, REFIID iid, void** out) {
  if (IsEqualIID(iid, wv2::ICoreWebView2_22::kIid) && self->has_source_kinds) {
    *out = self;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE add_ref(FakeWebView*) { return 2; }
ULONG STDMETHODCALLTYPE release(FakeWebView*) { return 1; }
HRESULT STDMETHODCALLTYPE add_filter(FakeWebView* self, LPCWSTR uri, int context) {
  self->calls.push_back({kSlotAddFilter, uri, context, 0});
  return self->result;
}
HRESULT STDMETHODCALLTYPE add_filter_with_source_kinds(FakeWebView* self, LPCWSTR uri, int context,
                                                       unsigned kinds) {
  self->calls.push_back({kSlotAddFilterWithSourceKinds, uri, context, kinds});
  return self->result;
}
HRESULT STDMETHODCALLTYPE not_expected(FakeWebView* self) {
  self->calls.push_back({-1, L"", 0, 0});
  return E_NOTIMPL;
}

std::vector<void*> fake_vtable() {
  std::vector<void*> slots(kSlots, reinterpret_cast<void*>(&not_expected));
  slots[0] = reinterpret_cast<void*>(&query);
  slots[1] = reinterpret_cast<void*>(&add_ref);
  slots[2] = reinterpret_cast<void*>(&release);
  slots[kSlotAddFilter] = reinterpret_cast<void*>(&add_filter);
  slots[kSlotAddFilterWithSourceKinds] = reinterpret_cast<void*>(&add_filter_with_source_kinds);
  return slots;
}

TEST(RequestFilter, EveryRequestSourceWhereTheRuntimeOffersIt) {
  struct Case {
    const char* what;
    bool has_source_kinds;
    HRESULT result;
    Call call;
  };
  const Case cases[] = {
      {"the runtime has ICoreWebView2_22",
       true,
       S_OK,
       {kSlotAddFilterWithSourceKinds, L"http://ipc.localhost/*", 0, 0xFFFFFFFFu}},
      {"an older runtime", false, S_OK, {kSlotAddFilter, L"http://ipc.localhost/*", 0, 0}},
      {"a refusal is passed on",
       true,
       E_INVALIDARG,
       {kSlotAddFilterWithSourceKinds, L"http://ipc.localhost/*", 0, 0xFFFFFFFFu}},
  };
  auto vtable = fake_vtable();
  for (const auto& c : cases) {
    FakeWebView webview{vtable.data(), c.has_source_kinds, c.result, {}};
    HRESULT hr = add_request_filter(reinterpret_cast<wv2::ICoreWebView2*>(&webview),
                                    L"http://ipc.localhost/*");
    EXPECT_EQ(hr, c.result) << c.what;
    EXPECT_EQ(webview.calls, std::vector<Call>{c.call}) << c.what;
  }
}

}  // namespace
}  // namespace quillora::shell::win
