// Test builds only: a function run after every step of the host layer on the file system, so
// that a test can act between any two of them (as an attacker who renames names would).
#pragma once

#ifdef KORVA_TEST_HOOKS
#include <functional>

namespace korva {

// Runs `hook` after each step from now on, with the step's name ("open", "link", ...); an
// empty one ends that.
void SetStepHook(std::function<void(const char* step)> hook);
void AfterStep(const char* step);
// True while a hook is set: the steps must then come one at a time.
bool StepHookSet();

}  // namespace korva

#define KORVA_STEP(step) ::korva::AfterStep(step)
#else
#define KORVA_STEP(step) ((void)0)
#endif
