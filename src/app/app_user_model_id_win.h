// The AppUserModelID, by which Windows groups a program's windows on the taskbar and ties them
// to its Start-menu shortcut (pinning, jump lists, notifications).
#pragma once

namespace quillora::app {

// Gives the process the application identifier as its AppUserModelID: the id the setup
// program writes into the Start-menu shortcut. Called first thing, before any window exists.
void set_app_user_model_id();

}  // namespace quillora::app
