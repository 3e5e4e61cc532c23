#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/AtomicFile.h"

namespace quorix {

// Automatic start at login as XDG autostart entries: "<Name>.desktop" in the
// user's autostart folder ($XDG_CONFIG_HOME/autostart) and, for deletion,
// the all-users folder (/etc/xdg/autostart). The folders come from
// GetSpecialFolderDir.

// True when the user's entry exists and reads; `args` := its arguments (the
// Exec line after the program, joined by blanks). False on any failure.
bool AutostartLinkExists(std::string_view name, std::string& args);
// Writes the user's entry starting `target` in its own folder with `args`
// (split at blanks; each argument quoted as the entry format requires, so
// no argument can change what is started). False when it cannot be written
// or `name` is not a plain file name; `why` (when given) then says why.
bool CreateAutostartLink(const std::string& target, std::string_view name, std::string_view args,
                         FileFailure* why = nullptr);
// The user's entry file of `name` (empty without an autostart folder).
std::string AutostartLinkFile(std::string_view name);
// Removes the entry from both folders where present; always true.
bool DeleteAutostartLink(std::string_view name);

// The Exec value of a desktop entry for a program and its arguments, with
// argument quoting and the value escapes of the entry format.
std::string DesktopExecValue(const std::vector<std::string>& argv);
// The arguments of an Exec value; false when it is malformed.
bool ParseDesktopExecValue(std::string_view value, std::vector<std::string>& argv);

}  // namespace quorix
