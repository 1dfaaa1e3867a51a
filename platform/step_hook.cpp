/*
 * Keeps the one hook that steps call with their name; while it is empty, a step does nothing.
 */
#include "platform/step_hook.h"

#ifdef KORVA_TEST_HOOKS
#include <utility>

namespace korva {

namespace {

std::function<void(const char*)>& Hook() {
  // Built at the first call, so static initialization order does not matter.
  static std::function<void(const char*)> hook;
  return hook;
}

}  // namespace

void SetStepHook(std::function<void(const char*)> hook) {
  Hook() = std::move(hook);
}

bool StepHookSet() {
  return static_cast<bool>(Hook());
}

void AfterStep(const char* step) {
  if (Hook()) Hook()(step);
}

}  // namespace korva
#endif
