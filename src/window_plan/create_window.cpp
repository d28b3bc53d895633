/*
 * Gathers one window's start address, icon, profile folder and engine flags into a plan and hands
 * it to the shell, stopping at the first error.
 */
#include "window_plan/window_plan.h"

namespace quillora::window_plan {

Result<void> create_window(const settings::WindowSettings& window, shell::ShellContext& shell) {
  const settings::AppSettings& settings = shell.settings();
  auto address = resolve_start_address(window.content_path, settings);
  if (!address) return make_error(address.error());

  shell::WindowPlan plan;
  plan.window = &window;
  plan.icon = settings.window_icon;
  plan.start_address = std::move(*address);
  // Stays unset for a private window; a system without a local data folder is no error here
  // either.
  if (!window.private_browsing) plan.profile_folder = profile_folder(settings.identifier);
  plan.engine_flags = engine_launch_flags(window);

  auto created = shell.create_window(std::move(plan));
  if (!created) return make_error(created.error());
  return {};
}

}  // namespace quillora::window_plan
