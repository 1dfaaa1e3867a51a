/*
 * Defines the mutable globals that a style parse borrows and restores.
 */
#include "frontend/settings.h"

namespace korva {

SettingsRecord Settings;
std::string SourceSpec;

}  // namespace korva
