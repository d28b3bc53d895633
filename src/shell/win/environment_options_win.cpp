/*
 * Implements the options object as a reference-counted COM object holding three optional texts and
 * one flag. The setters store copies through keep and the text getters hand out fresh copies
 * through copy_out, so no caller shares a buffer with the object. The factory fills in the browser
 * arguments, and the target version starts with a value, while the language stays unset until
 * someone sets it.
 */
#include "shell/win/environment_options_win.h"

#include <cstring>
#include <optional>
#include <utility>

namespace quillora::shell::win {
namespace {

class EnvironmentOptions final : public ComObject<wv2::ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(std::wstring arguments)
      : ComObject(wv2::kIidEnvironmentOptions), arguments_(std::move(arguments)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return keep(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return copy_out(language_, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return keep(language_, value); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return keep(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

 private:
  using Text = std::optional<std::wstring>;

  // A null pointer unsets the property.
  static HRESULT keep(Text& property, LPCWSTR value) {
    // Text(value) copies the characters, so the caller may free its buffer once the setter
    // returns.
    property = value != nullptr ? Text(value) : std::nullopt;
    return S_OK;
  }
  // An unset property is a null pointer; the caller frees a text with CoTaskMemFree.
  static HRESULT copy_out(const Text& text, LPWSTR* value) {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    if (!text) return S_OK;
    // The size is in bytes and includes the terminator: a two-character text needs (2 + 1) * 2 =
    // 6. The copy relies on c_str() supplying that last character.
    std::size_t bytes = (text->size() + 1) * sizeof(wchar_t);
    *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*value == nullptr) return E_OUTOFMEMORY;
    std::memcpy(*value, text->c_str(), bytes);
    return S_OK;
  }

  Text arguments_;
  Text language_;
  Text target_version_ = wv2::kTargetProductVersion;
  BOOL single_sign_on_ = FALSE;
};

}  // namespace

ComPtr<wv2::ICoreWebView2EnvironmentOptions> make_environment_options(
    const std::wstring& browser_arguments) {
  // A new object already counts one reference, and writing it through put() adopts that one
  // without AddRef. Using share() here would add a second reference that nobody releases.
  ComPtr<wv2::ICoreWebView2EnvironmentOptions> options;
  *options.put() = new EnvironmentOptions(browser_arguments);
  return options;
}

}  // namespace quillora::shell::win
