#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorix::driverpkg {

// A driver package description: a small text file beside the files it names.
//
//   ; comment
//   [Package]
//   Name=FTDI USB serial cables
//   [Rules]
//   99-quorix-ftdi.rules
//   [Trigger]
//   Subsystem=usb
//   Vendor=0403
//
// [Rules] lists udev rules files lying in the description's folder (plain
// names ending in ".rules": the package can only install what it carries).
// [Trigger] names the devices that are told about the new rules: a udev
// subsystem and optionally a USB vendor id (four hex digits).
struct DriverPackage {
    std::string folder;  // the description's folder, ends with "/"
    std::string name;
    std::vector<std::string> rules;
    std::string triggerSubsystem;
    std::string triggerVendor;
};

// Reads and checks a description. Returns kSuccess and fills `package`, or
// the code of the first fault: kFileNotFound (the description or a listed
// file is missing), kAccessDenied (it cannot be read), kGeneralSyntax,
// kSectionNotFound ([Package] or [Rules] missing), kLineNotFound (no Name or
// no rules file).
std::uint32_t ReadDriverPackage(const std::string& descriptionPath, DriverPackage& package);

}  // namespace quorix::driverpkg
