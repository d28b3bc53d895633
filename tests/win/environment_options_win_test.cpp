// The environment options object reads like the SDK's own: unset texts are null pointers and
// the target compatible browser version is the SDK's target product version.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/win/environment_options_win.h"

namespace quillora::shell::win {
namespace {

using Getter = HRESULT (STDMETHODCALLTYPE wv2::ICoreWebView2EnvironmentOptions::*)(LPWSTR*);
using Setter = HRESULT (STDMETHODCALLTYPE wv2::ICoreWebView2EnvironmentOptions::*)(LPCWSTR);

// What a getter hands out: nothing for a null pointer.
std::optional<std::wstring> read(wv2::ICoreWebView2EnvironmentOptions* options, Getter get) {
  // Starts as a non-null dummy, so a getter that returns S_OK without writing its result cannot
  // pass for one that reports an unset text.
  LPWSTR value = reinterpret_cast<LPWSTR>(1);
  EXPECT_EQ((options->*get)(&value), S_OK);
  if (value == nullptr) return std::nullopt;
  std::wstring text = value;
  // The getter's text belongs to the caller: it is copied into `text` first, then freed with the
  // COM allocator. An empty text takes this path too and comes back as L"", distinct from nullopt.
  CoTaskMemFree(value);
  return text;
}

TEST(EnvironmentOptions, TextsReadLikeTheSdksObject) {
  using Options = wv2::ICoreWebView2EnvironmentOptions;
  struct Case {
    const char* property;
    Getter get;
    Setter put;
    // nullopt stands for a null pointer from the getter.
    std::optional<std::wstring> initially;
  };
  const Case cases[] = {
      {"AdditionalBrowserArguments", &Options::get_AdditionalBrowserArguments,
       &Options::put_AdditionalBrowserArguments, L"--flag"},
      {"Language", &Options::get_Language, &Options::put_Language, std::nullopt},
      {"TargetCompatibleBrowserVersion", &Options::get_TargetCompatibleBrowserVersion,
       &Options::put_TargetCompatibleBrowserVersion, L"144.0.3719.77"},
  };
  for (const auto& c : cases) {
    // A new object for each property, so values put in one round cannot reach the next. The flag
    // given here must show up in AdditionalBrowserArguments alone.
    auto options = make_environment_options(L"--flag");
    EXPECT_EQ(read(options.get(), c.get), c.initially) << c.property;
    // The same text goes to all three properties, so even the browser version must take "de-DE"
    // without checking its form.
    EXPECT_EQ((options.get()->*c.put)(L"de-DE"), S_OK) << c.property;
    EXPECT_EQ(read(options.get(), c.get), L"de-DE") << c.property;
    // Empty is a value of its own: the getter must then hand out an empty string, not null.
    EXPECT_EQ((options.get()->*c.put)(L""), S_OK) << c.property;
    EXPECT_EQ(read(options.get(), c.get), L"") << c.property;
    // A null pointer unsets it.
    EXPECT_EQ((options.get()->*c.put)(nullptr), S_OK) << c.property;
    EXPECT_EQ(read(options.get(), c.get), std::nullopt) << c.property;
    EXPECT_EQ((options.get()->*c.get)(nullptr), E_POINTER) << c.property;
  }
}

TEST(EnvironmentOptions, SingleSignOnIsOffAndTheObjectAnswersToItsInterface) {
  auto options = make_environment_options(L"");
  // Starts as TRUE so that a getter that writes nothing fails the check below.
  BOOL allow = TRUE;
  EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&allow), S_OK);
  EXPECT_FALSE(allow);
  EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(nullptr), E_POINTER);
  auto same = options.query<wv2::ICoreWebView2EnvironmentOptions>(wv2::kIidEnvironmentOptions);
  // Asking by interface id must lead back to the same pointer, not to another object.
  EXPECT_EQ(same.get(), options.get());
}

}  // namespace
}  // namespace quillora::shell::win
