/*
 * Checks the three target file dialogs' starting kind, name, filters and extension, and how
 * RememberedFolder takes a folder from a dialog's file name: a bare or empty name leaves the
 * passed folder unchanged, while a full path gives its own folder.
 */
#include "ui/devicedialog/sections/TargetFileDialog.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

TEST(TargetFileDialogTest, AnUnusedDialogKeepsTheRememberedFolder) {
    // The dialogs start with names without a folder; OK must not wipe the
    // folder the program remembers.
    for (const TargetFileDialog& d : {XlsVorlageDialog(), XlsFileDialog(), TxtFileDialog()})
        EXPECT_EQ(RememberedFolder(d, "/data/DAT/"), "/data/DAT/") << d.fileName;
    TargetFileDialog d = TxtFileDialog();
    d.fileName.clear();
    EXPECT_EQ(RememberedFolder(d, "/data/DAT/"), "/data/DAT/");
    // Worked case: "/home/op/out/values.txt" gives "/home/op/out/", everything up to and including
    // the last slash.
    d.fileName = "/home/op/out/values.txt";
    EXPECT_EQ(RememberedFolder(d, "/data/DAT/"), "/home/op/out/");
}

TEST(TargetFileDialogTest, TheDialogsStartAsTheProgramKnowsThem) {
    const TargetFileDialog v = XlsVorlageDialog();
    EXPECT_EQ(v.kind, TargetFileDialog::Kind::Open);
    EXPECT_EQ(v.fileName, "Default.XLT");
    EXPECT_EQ(v.filters, (std::vector<std::string>{"*.xlt", "*.xltx", "*.xltm"}));
    EXPECT_EQ(XlsFileDialog().kind, TargetFileDialog::Kind::Save);
    EXPECT_EQ(XlsFileDialog().fileName, "Noname.xls");
    EXPECT_EQ(TxtFileDialog().defaultExt, "TXT");
}

}  // namespace
}  // namespace quorix
