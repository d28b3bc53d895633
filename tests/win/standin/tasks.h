// Work the stand-in does later, from the program's own message loop on its main thread, the
// way the real runtime calls its handlers back: never from inside the call that asked.
#pragma once

#include <functional>

namespace standin {

// REQUIRES: the program's main thread (the thread that called the entry point).
void post_task(std::function<void()> task);
// Runs `task` from the message loop once GetTickCount64() has reached `due`.
void post_when(unsigned long long due, std::function<void()> task);

// Runs `task` from the message loop after `milliseconds`, as a timer: unlike post_when, it
// leaves no message in the queue meanwhile, so a modal loop that handles posted messages
// before input (a menu's) still sees the keyboard.
void post_later(unsigned milliseconds, std::function<void()> task);

}  // namespace standin
