/*
 * Tests ReadDriverPackage, which parses a sectioned description file into a DriverPackage and
 * returns a code from DriverPackageCodes. One test reads a well-formed file with every optional
 * part. The other gives each fault a fresh TempDir, in which 70-a.rules exists, and checks the
 * code that fault yields.
 */
#include "platform/driverpkg/DriverPackage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/driverpkg/DriverPackageCodes.h"
#include "tests/foundation/TempDir.h"

namespace quorix::driverpkg {
namespace {

using test::TempDir;
using test::writeBytes;

TEST(DriverPackage, ReadsAShippedDescription) {
    TempDir dir;
    writeBytes(dir.file("70-a.rules"), "# rule\n");
    // CRLF line ends, ";" comments, blank lines, spaces around "=" and an unknown [Other] section
    // are all accepted.
    writeBytes(dir.file("A.inf"),
               "; comment\r\n[Package]\r\nName = ANT USB stick\r\n\r\n[Rules]\r\n70-a.rules\r\n"
               "[Trigger]\r\nSubsystem=usb\r\nVendor=0fcf\r\n[Other]\r\nanything at all\r\n");
    DriverPackage p;
    ASSERT_EQ(ReadDriverPackage(dir.file("A.inf"), p), kSuccess);
    // folder is the description's directory with a trailing slash, and rule names are resolved
    // against it.
    EXPECT_EQ(p.folder, dir.path() + "/");
    EXPECT_EQ(p.name, "ANT USB stick");
    EXPECT_EQ(p.rules, (std::vector<std::string>{"70-a.rules"}));
    EXPECT_EQ(p.triggerSubsystem, "usb");
    EXPECT_EQ(p.triggerVendor, "0fcf");
}

TEST(DriverPackage, EachFaultHasItsCode) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no description at all
        std::uint32_t code;
    };
    // Structural faults give kGeneralSyntax, a missing [Package] or [Rules] gives
    // kSectionNotFound, and an empty name or rules list gives kLineNotFound. A rule must be a
    // plain name ending in .rules inside the folder, and a rule listed but not on disk gives
    // kFileNotFound, as a missing description does.
    const std::vector<Case> cases{
        {"missing description", nullptr, kFileNotFound},
        {"line before any section", "Name=x\n[Package]\nName=x\n[Rules]\n70-a.rules\n", kGeneralSyntax},
        {"unclosed section", "[Package\n", kGeneralSyntax},
        {"no package section", "[Rules]\n70-a.rules\n", kSectionNotFound},
        {"no rules section", "[Package]\nName=x\n", kSectionNotFound},
        {"no name", "[Package]\n[Rules]\n70-a.rules\n", kLineNotFound},
        {"no rules", "[Package]\nName=x\n[Rules]\n", kLineNotFound},
        {"rules from another folder", "[Package]\nName=x\n[Rules]\n../70-a.rules\n", kGeneralSyntax},
        {"absolute rules path", "[Package]\nName=x\n[Rules]\n/etc/passwd\n", kGeneralSyntax},
        {"not a rules file", "[Package]\nName=x\n[Rules]\nsetup.sh\n", kGeneralSyntax},
        {"listed file missing", "[Package]\nName=x\n[Rules]\n70-b.rules\n", kFileNotFound},
        {"vendor not four hex digits", "[Package]\nName=x\n[Rules]\n70-a.rules\n[Trigger]\nVendor=04031\n",
         kGeneralSyntax},
        {"subsystem not a word", "[Package]\nName=x\n[Rules]\n70-a.rules\n[Trigger]\nSubsystem=usb --all\n",
         kGeneralSyntax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir.file("70-a.rules"), "# rule\n");
        // A nullptr text leaves P.inf unwritten.
        if (c.text) writeBytes(dir.file("P.inf"), c.text);
        DriverPackage p;
        EXPECT_EQ(ReadDriverPackage(dir.file("P.inf"), p), c.code);
    }
}

}  // namespace
}  // namespace quorix::driverpkg
