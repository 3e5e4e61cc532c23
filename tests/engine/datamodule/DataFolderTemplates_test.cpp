/*
 * Checks that templates installed in the program folder reach the data folder.
 * CopyTemplatesToDataFolder looks in the program folder's DAT or dat subfolder, copies
 * Default.xlt, Default.xltx and the .xls named after its third argument into the data folder's DAT
 * folder, and puts the Default templates in the data folder itself too. Files already in the data
 * folder are never overwritten.
 */
#include "engine/settings/DataFolderTemplates.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine/datamodule/DataModuleFixture.h"

namespace quorix {
namespace {

using test::DataModuleTest;
using test::readBytes;

using TemplatesTest = DataModuleTest;

TEST_F(TemplatesTest, InstalledTemplatesAreCopiedWhenMissing) {
    // The Default templates sit in "DAT" and the workbook in "dat", so both spellings of the
    // program's folder are searched.
    writeFile(programDir() + "DAT/Default.xlt", "xlt");
    writeFile(programDir() + "DAT/Default.xltx", "xltx");
    writeFile(programDir() + "dat/Quorix.xls", "book");
    CopyTemplatesToDataFolder(programDir(), dataDir(), "Quorix");
    EXPECT_EQ(readBytes(dataDir() + "Default.xlt"), "xlt");
    EXPECT_EQ(readBytes(dataDir() + "DAT/Default.xlt"), "xlt");
    EXPECT_EQ(readBytes(dataDir() + "Default.xltx"), "xltx");
    EXPECT_EQ(readBytes(dataDir() + "DAT/Default.xltx"), "xltx");
    EXPECT_EQ(readBytes(dataDir() + "DAT/Quorix.xls"), "book");
    // Copied, not moved: the next user of the installation gets them too.
    EXPECT_TRUE(std::filesystem::exists(programDir() + "DAT/Default.xlt"));
    EXPECT_TRUE(std::filesystem::exists(programDir() + "dat/Quorix.xls"));
}

// Every target already exists, in the data folder's lowercase "dat", so the call must leave all of
// them as they were.
TEST_F(TemplatesTest, FilesOfTheDataFolderAreNeverReplaced) {
    writeFile(programDir() + "DAT/Default.xlt", "new");
    writeFile(programDir() + "dat/Quorix.xls", "new book");
    writeFile(dataDir() + "Default.xlt", "mine");
    writeFile(dataDir() + "dat/Default.xlt", "mine too");
    writeFile(dataDir() + "dat/Quorix.xls", "my values");
    CopyTemplatesToDataFolder(programDir(), dataDir(), "Quorix");
    EXPECT_EQ(readBytes(dataDir() + "Default.xlt"), "mine");
    EXPECT_EQ(readBytes(dataDir() + "dat/Default.xlt"), "mine too");
    EXPECT_EQ(readBytes(dataDir() + "dat/Quorix.xls"), "my values");
    // The existing "dat" folder is used, no second "DAT" made beside it.
    EXPECT_FALSE(std::filesystem::exists(dataDir() + "DAT"));
}

TEST_F(TemplatesTest, TemplateOfTheDatFolderFillsTheDataFolder) {
    // Nothing is installed; the data folder's own DAT template is the only source for the missing
    // copy in the data folder.
    writeFile(dataDir() + "DAT/Default.xltx", "kept");
    CopyTemplatesToDataFolder(programDir(), dataDir(), "Quorix");
    EXPECT_EQ(readBytes(dataDir() + "Default.xltx"), "kept");
    // No Default.xlt exists anywhere, so none is made.
    EXPECT_FALSE(std::filesystem::exists(dataDir() + "Default.xlt"));
}

// Even with nothing to copy the DAT folder is created, and left empty.
TEST_F(TemplatesTest, NothingInstalledLeavesOnlyTheDatFolder) {
    CopyTemplatesToDataFolder(programDir(), dataDir(), "Quorix");
    EXPECT_TRUE(std::filesystem::is_directory(dataDir() + "DAT"));
    EXPECT_TRUE(std::filesystem::is_empty(dataDir() + "DAT"));
}

// Building the data module runs the copy, so templates are in place before any test code uses it.
TEST_F(TemplatesTest, DataModuleCopiesAtStart) {
    writeFile(programDir() + "DAT/Default.xlt", "xlt");
    auto d = make();
    EXPECT_EQ(readBytes(dataDir() + "DAT/Default.xlt"), "xlt");
    EXPECT_EQ(readBytes(dataDir() + "Default.xlt"), "xlt");
}

}  // namespace
}  // namespace quorix
