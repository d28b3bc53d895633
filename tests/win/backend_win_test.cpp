// The Windows backend's rules that need no web view, run under Wine (or Windows): the main
// thread's task queue, menu command identifiers, the drop effect, the frame's dark mode, and
// how intercepted bridge requests are read, answered and parked.
#include <windows.h>
// windows.h first: the OLE headers rely on its types.
#include <ole2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/win/com.h"
#include "shell/win/drop_win.h"
#include "shell/win/menu_win.h"
#include "shell/win/scheme_win.h"
#include "shell/win/task_queue_win.h"
#include "shell/win/theme_win.h"

namespace quillora::shell::win {
namespace {

// Records the thread that destroys it; held by a task, it tells where the task was freed.
struct DestroyedOn {
  explicit DestroyedOn(std::atomic<DWORD>* thread) : thread(thread) {}
  ~DestroyedOn() { *thread = GetCurrentThreadId(); }
  std::atomic<DWORD>* thread;
};

TEST(TaskQueue, ATaskWhoseWakeUpFailsRunsAndIsFreedOnTheMainThread) {
  // Atomic because the wake-up callback reads it on whichever thread pushes: first the worker,
  // later this one.
  std::atomic<bool> wake_works = false;
  int wakes = 0;
  TaskQueue queue([&] {
    ++wakes;
    return wake_works.load();
  });
  // Zero stands for "not yet", as no Windows thread has the identifier 0.
  std::atomic<DWORD> ran_on = 0, freed_on = 0;
  std::vector<int> order;
  std::thread worker([&] {
    // A full message queue: the wake-up cannot be posted.
    auto witness = std::make_shared<DestroyedOn>(&freed_on);
    // The task holds its own reference to the witness. Once the worker's local one is gone, the
    // queue's task is the last owner, so a task dropped by a failed push would record the worker's
    // thread.
    queue.push([witness, &ran_on, &order] {
      ran_on = GetCurrentThreadId();
      order.push_back(1);
    });
    queue.push([&order] { order.push_back(2); });
  });
  // Joining first makes the check of freed_on final and lets this thread use wakes and order,
  // which are plain variables, without a race.
  worker.join();
  EXPECT_EQ(freed_on, 0u) << "the task was freed on the thread that handed it over";
  EXPECT_TRUE(queue.stranded());

  // The next hand-over asks again; the loop then runs every task in order.
  wake_works = true;
  queue.push([&order] { order.push_back(3); });
  EXPECT_FALSE(queue.stranded());
  queue.run_all();
  EXPECT_EQ(ran_on, GetCurrentThreadId());
  EXPECT_EQ(freed_on, GetCurrentThreadId());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(queue.stranded());
  // At least one failed wake-up and one that worked; how often the queue retries in between is
  // left open.
  EXPECT_GE(wakes, 2);
}

TEST(TaskQueue, TasksThatNeverRanAreFreedWithTheQueueOnItsThread) {
  // Declared outside the block because the queue's destructor writes to it through the witness.
  std::atomic<DWORD> freed_on = 0;
  {
    // The wake-up never succeeds and nothing calls run_all, so only the queue's destructor can
    // free the task.
    TaskQueue queue([] { return false; });
    std::thread worker([&] {
      auto witness = std::make_shared<DestroyedOn>(&freed_on);
      queue.push([witness] {});
    });
    worker.join();
    EXPECT_EQ(freed_on, 0u);
  }
  EXPECT_EQ(freed_on, GetCurrentThreadId());
}

// A modal loop (a context menu, a message box) inside a task pumps messages, so the queue's
// wake-up runs the queue again from within that task: the tasks still waiting keep their order.
TEST(TaskQueue, TasksRunInTheOrderPostedWhenAModalLoopRunsTheQueueInsideOne) {
  TaskQueue queue([] { return true; });
  std::vector<std::string> order;
  queue.push([&] {
    order.push_back("opens a menu");
    // This push and the run below happen on a thread already inside run_all, so the queue must not
    // hold a non-recursive lock while a task runs. The inner run takes the task that was waiting
    // first, then this one, and only then does the outer task finish.
    queue.push([&] { order.push_back("posted while the menu is open"); });
    queue.run_all();  // the menu's own message loop
    order.push_back("menu closed");
  });
  queue.push([&] { order.push_back("posted before the menu"); });
  queue.run_all();
  // Nothing should be left for a second run; a task kept or run twice by the nested call would
  // show up as an extra entry.
  queue.run_all();
  EXPECT_EQ(order, (std::vector<std::string>{"opens a menu", "posted before the menu",
                                             "posted while the menu is open", "menu closed"}));
}

std::shared_ptr<menu::MenuNode> menu_of(int items) {
  auto menu = std::make_shared<menu::MenuNode>(menu::MenuKind::kMenu);
  std::vector<std::shared_ptr<menu::MenuNode>> all;
  for (int i = 0; i < items; ++i) {
    auto item = std::make_shared<menu::MenuNode>(menu::MenuKind::kItem);
    item->id = "item " + std::to_string(i);
    item->text = item->id;
    all.push_back(item);
  }
  // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
  // in a function that returns one.
  EXPECT_TRUE(menu::insert_items(*menu, 0, all).ok());
  return menu;
}

TEST(MenuCommands, APopupNeverTakesAnIdentifierOfTheLiveMenuBar) {
  auto bar_model = menu_of(3);
  auto popup_model = menu_of(40);
  // One pool shared by the bar and all popups, which is what keeps their identifiers apart.
  CommandIds ids;
  DrawnMenu bar(bar_model, DrawnMenu::Kind::kBar, ids);
  ASSERT_EQ(bar.commands().size(), 3u);
  // Every popup is a new drawing; far more of them than identifier ranges once existed.
  for (int drawing = 0; drawing < 40; ++drawing) {
    // Destroyed at the end of each pass, so its 40 identifiers can be used again by the next popup
    // while the bar's three stay taken.
    DrawnMenu popup(popup_model, DrawnMenu::Kind::kPopup, ids);
    ASSERT_EQ(popup.commands().size(), 40u);
    for (UINT command : popup.commands()) {
      ASSERT_FALSE(bar.item(command)) << "drawing " << drawing << " reuses " << command;
      // Windows uses command values from 0xF000 up for system commands such as closing or moving a
      // window, and a popup menu asked to return the choice gives 0 when nothing was chosen.
      ASSERT_LT(command, 0xF000u) << "system command range";
      ASSERT_GT(command, 0u);
    }
  }
  for (UINT command : bar.commands()) EXPECT_TRUE(bar.item(command)) << command;
}

TEST(MenuCommands, AnIdentifierIsTakenUntilItsDrawingGoes) {
  CommandIds ids;
  std::set<UINT> taken;
  // Drains the pool. The set catches an identifier handed out twice, and the count after the loop
  // shows that the whole range from kFirst up to, but not including, kEnd was handed out.
  while (auto id = ids.take()) {
    ASSERT_TRUE(taken.insert(*id).second) << *id;
    ASSERT_GE(*id, CommandIds::kFirst);
    ASSERT_LT(*id, CommandIds::kEnd);
  }
  EXPECT_EQ(taken.size(), CommandIds::kEnd - CommandIds::kFirst);
  // It is now the only free identifier, so the next take must return exactly this one and the take
  // after that nothing.
  ids.give_back(0x2345);
  EXPECT_EQ(ids.take(), 0x2345u);
  EXPECT_EQ(ids.take(), std::nullopt);

  // With every identifier taken, a drawing still shows its items, greyed and without one.
  DrawnMenu full(menu_of(2), DrawnMenu::Kind::kPopup, ids);
  EXPECT_TRUE(full.commands().empty());
  EXPECT_EQ(GetMenuItemCount(full.handle()), 2);
  EXPECT_EQ(GetMenuState(full.handle(), 0, MF_BYPOSITION) & MF_GRAYED,
            static_cast<UINT>(MF_GRAYED));

  // A drawing gives its identifiers back when it goes.
  ids.give_back(0x1000);
  ids.give_back(0x1001);
  {
    // Exactly two identifiers are free for two items, so the drawing must get both, in ascending
    // order.
    DrawnMenu two(menu_of(2), DrawnMenu::Kind::kPopup, ids);
    EXPECT_EQ(two.commands(), (std::vector<UINT>{0x1000, 0x1001}));
  }
  // The pool was empty while the drawing lived, so this take succeeds only if its destructor gave
  // the identifiers back.
  EXPECT_NE(ids.take(), std::nullopt);
}

TEST(DropEffect, CopiesOnlyFilesAndOnlyWhenTheSourceAllowsIt) {
  struct Case {
    bool files;
    // A bit mask of the effects the source permits. The answer is a single effect: copy, move and
    // link together still give copy, while move alone gives none, since a drop never falls back to
    // another effect.
    DWORD allowed;
    DWORD answer;
  };
  const Case cases[] = {
      {true, DROPEFFECT_COPY, DROPEFFECT_COPY},
      {true, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_COPY},
      {true, DROPEFFECT_MOVE, DROPEFFECT_NONE},
      {true, DROPEFFECT_LINK, DROPEFFECT_NONE},
      {true, DROPEFFECT_NONE, DROPEFFECT_NONE},
      {false, DROPEFFECT_COPY, DROPEFFECT_NONE},
      {false, DROPEFFECT_NONE, DROPEFFECT_NONE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drop_effect(c.files, c.allowed), c.answer) << c.files << " " << c.allowed;
  }
}

TEST(FrameTheme, TheDarkModeAttributeFollowsTheWindowsBuild) {
  struct Case {
    DWORD build;
    // Nothing means that this build has no attribute to set. The cases 18984 and 18985 pin the
    // exact build where the answer changes from 19 to 20.
    std::optional<DWORD> attribute;
  };
  const Case cases[] = {
      {0, std::nullopt}, {10240, std::nullopt}, {17134, std::nullopt}, {17763, 19u}, {18362, 19u},
      {18984, 19u},      {18985, 20u},          {19045, 20u},          {22631, 20u}, {26100, 20u},
  };
  for (const auto& c : cases) EXPECT_EQ(dark_frame_attribute(c.build), c.attribute) << c.build;
}

TEST(FrameTheme, ReadsTheUsersChoiceForApplications) {
  // The test writes this value for the user who runs it and leaves it unset at the end.
  constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  struct Case {
    std::optional<DWORD> apps_use_light_theme;  // nothing: the value is not set
    bool dark;
  };
  const Case cases[] = {{std::nullopt, false}, {1, false}, {0, true}};
  for (const auto& c : cases) {
    if (c.apps_use_light_theme) {
      ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme", REG_DWORD,
                                &*c.apps_use_light_theme, sizeof(DWORD)),
                ERROR_SUCCESS);
    } else {
      // The result is ignored because the value may already be missing, which is the state wanted
      // here.
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme");
    }
    EXPECT_EQ(apps_use_dark_theme(), c.dark);
  }
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme");

  // The argument is the lParam of WM_SETTINGCHANGE, a pointer to the name of the changed area. It
  // can be null, so it has to be checked before the text is compared.
  EXPECT_TRUE(names_theme_change(reinterpret_cast<LPARAM>(L"ImmersiveColorSet")));
  EXPECT_FALSE(names_theme_change(reinterpret_cast<LPARAM>(L"intl")));
  EXPECT_FALSE(names_theme_change(0));
}

// The newline stands between headers only, with none after the last. An empty value keeps its
// colon and space, and UTF-8 is converted to wide text, so the bytes C3 A9 become the single
// character U+00E9.
TEST(BridgeResponse, HeadersAreDelimitedByNewlines) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> headers;
    std::wstring text;
  };
  const Case cases[] = {
      {{}, L""},
      {{{"Content-Type", "text/plain"}}, L"Content-Type: text/plain"},
      {{{"Content-Type", "application/json"}, {"Quillora-Reply", "ok"}},
       L"Content-Type: application/json\nQuillora-Reply: ok"},
      {{{"A", "caf\xC3\xA9"}, {"B", ""}, {"C", "x"}}, L"A: caf\u00E9\nB: \nC: x"},
  };
  for (const auto& c : cases) EXPECT_EQ(response_header_text(c.headers), c.text);
}

// A request body stream that answers each Read from a script: a result and the bytes it gives.
class ScriptedStream final : public ComObject<IStream> {
 public:
  // Result and bytes are separate because a read can deliver its last bytes together with S_FALSE.
  struct Step {
    HRESULT result;
    std::string bytes;
  };
  explicit ScriptedStream(std::vector<Step> steps)
      : ComObject(IID_IStream), steps_(std::move(steps)) {}

  HRESULT STDMETHODCALLTYPE Read(void* into, ULONG size, ULONG* read) override {
    if (next_ == steps_.size()) {  // past the script: the end of the stream
      if (read != nullptr) *read = 0;
      return S_FALSE;
    }
    const Step& step = steps_[next_++];
    const ULONG count = static_cast<ULONG>(step.bytes.size());
    // A step larger than the reader's buffer would overflow it, so the read fails instead. Keep
    // scripted chunks smaller than the buffer read_body uses.
    if (count > size) return E_UNEXPECTED;
    std::memcpy(into, step.bytes.data(), count);
    if (read != nullptr) *read = count;
    return step.result;
  }
  // Only Read is scripted; a reader that turns to any other stream method gets E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                   ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  std::vector<Step> steps_;
  // Moves on with each scripted Read and never goes back, so a stream plays its script once.
  std::size_t next_ = 0;
};

TEST(BridgeRequestBody, IsReadToItsEndOrNotAtAll) {
  struct Case {
    const char* name;
    std::vector<ScriptedStream::Step> steps;
    std::optional<std::string> body;  // nothing: the read fails
    // Compared only when body is nothing; the default serves the cases that succeed.
    HRESULT failure = S_OK;
  };
  const Case cases[] = {
      {"empty", {}, ""},
      {"chunks, then the end", {{S_OK, "abc"}, {S_OK, "def"}, {S_FALSE, ""}}, "abcdef"},
      {"the last bytes come with the end", {{S_OK, "abc"}, {S_FALSE, "de"}}, "abcde"},
      {"a read of nothing is the end", {{S_OK, "abc"}, {S_OK, ""}, {S_OK, "x"}}, "abc"},
      {"not there yet", {{S_OK, "abc"}, {E_PENDING, ""}}, std::nullopt, E_PENDING},
      {"fails midway", {{S_OK, "abc"}, {E_FAIL, ""}, {S_OK, "def"}}, std::nullopt, E_FAIL},
      {"fails at once", {{STG_E_ACCESSDENIED, ""}}, std::nullopt, STG_E_ACCESSDENIED},
  };
  for (const auto& c : cases) {
    ComPtr<IStream> stream;
    *stream.put() = new ScriptedStream(c.steps);
    // The longest scripted body has six bytes, so the limit plays no part in these cases.
    auto body = read_body(stream.get(), 1024);
    if (c.body) {
      ASSERT_TRUE(body.ok()) << c.name << ": " << body.error();
      // Two layers: ok() says that the stream was read without an error, has_value() that the body
      // stayed within the limit.
      ASSERT_TRUE(body->has_value()) << c.name;
      EXPECT_EQ(std::string((*body)->begin(), (*body)->end()), *c.body) << c.name;
    } else {
      ASSERT_FALSE(body.ok()) << c.name;
      // The message must carry the result of the read that failed. Bytes read before it, such as
      // "abc", are dropped, and the steps after it do not count.
      EXPECT_EQ(body.error(), "the request body could not be read: " + describe_hresult(c.failure))
          << c.name;
    }
  }
}

TEST(BridgeRequestBody, LongerThanTheLimitIsNotKept) {
  // The body has six bytes. A limit of 5 is passed during the second chunk and gives success
  // without a body, not an error; a limit of 6 fits exactly, so the limit itself is still allowed.
  for (std::size_t limit : {5u, 6u}) {
    ComPtr<IStream> stream;
    *stream.put() = new ScriptedStream({{S_OK, "abc"}, {S_OK, "def"}, {S_FALSE, ""}});
    auto body = read_body(stream.get(), limit);
    ASSERT_TRUE(body.ok()) << body.error();
    EXPECT_EQ(body->has_value(), limit == 6u) << limit;
  }
}

// Records what an answer did; `accepts` says, put by put, whether the runtime takes it.
class RecordingChannel final : public ResponseChannel {
 public:
  explicit RecordingChannel(std::vector<bool> accepts) : accepts_(std::move(accepts)) {}
  bool put(int status, const std::wstring& reason, const std::wstring& headers,
           const bridge::Bytes& body) override {
    // Recorded before the verdict, so refused attempts are listed too.
    puts.push_back({status, reason, headers, std::string(body.begin(), body.end())});
    // The put just recorded has index size - 1. With accepts {false, true} the first put is
    // refused and the second taken; any put beyond the list is refused, and the size check keeps
    // the index in range.
    return puts.size() <= accepts_.size() && accepts_[puts.size() - 1];
  }
  void complete() override { ++completions; }

  struct Put {
    int status;
    std::wstring reason;
    std::wstring headers;
    std::string body;
    // Lets EXPECT_EQ compare whole lists of puts, field by field.
    bool operator==(const Put&) const = default;
  };
  std::vector<Put> puts;
  int completions = 0;

 private:
  std::vector<bool> accepts_;
};

TEST(BridgeResponse, ARequestIsNeverReleasedWithoutAResponse) {
  const bridge::SchemeResponse response{200, {{"Quillora-Reply", "ok"}}, {'4', '2'}};
  const RecordingChannel::Put full{200, L"OK", L"Quillora-Reply: ok", "42"};
  // Built another way: the bare status, nothing the runtime could object to.
  const RecordingChannel::Put bare{500, L"Internal Server Error", L"", ""};
  struct Case {
    const char* name;
    std::vector<bool> accepts;
    std::vector<RecordingChannel::Put> puts;
    bool answered;
  };
  const Case cases[] = {
      {"taken", {true}, {full}, true},
      {"the response is refused, the bare error taken", {false, true}, {full, bare}, true},
      {"nothing can be built: the request stays held", {false, false}, {full, bare}, false},
  };
  for (const auto& c : cases) {
    RecordingChannel channel(c.accepts);
    EXPECT_EQ(answer_request(channel, response), c.answered) << c.name;
    // The full list is compared, so a retry after the bare error, or a bare error after a response
    // that was taken, fails the test.
    EXPECT_EQ(channel.puts, c.puts) << c.name;
    // Completing releases the request, so it must happen exactly once after a put that was taken
    // and not at all when both were refused.
    EXPECT_EQ(channel.completions, c.answered ? 1 : 0) << c.name;
  }
}

class CountingParked final : public ParkedRequest {
 public:
  // The counter belongs to the test and must outlive this object.
  explicit CountingParked(int* refused) : refused_(refused) {}
  void refuse() override { ++*refused_; }

 private:
  int* refused_;
};

TEST(ParkedRequests, TheOldestIsAnsweredWithAnErrorWhenTheLimitIsReached) {
  ParkedRequests parked;
  // Sized once and never grown, because each parked request keeps a pointer to its element.
  std::vector<int> refused(ParkedRequests::kLimit + 3, 0);
  for (auto& count : refused) parked.park(std::make_shared<CountingParked>(&count));
  EXPECT_EQ(parked.size(), ParkedRequests::kLimit);
  for (std::size_t i = 0; i < refused.size(); ++i) {
    // Three more than the limit were parked, so requests 0, 1 and 2 are refused once each, and the
    // newest kLimit stay untouched.
    EXPECT_EQ(refused[i], i < 3 ? 1 : 0) << "request " << i;
  }
  // Closing the web view lets the rest go with it; nothing is left to answer.
  parked.clear();
  EXPECT_EQ(parked.size(), 0u);
  // Request 3 is the oldest one still parked, the next in line for a refusal; clearing must drop
  // it without calling refuse.
  EXPECT_EQ(refused[3], 0);
}

}  // namespace
}  // namespace quillora::shell::win
