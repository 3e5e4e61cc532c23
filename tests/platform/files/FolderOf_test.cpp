#include "platform/files/FolderOf.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

TEST(FolderOf, FolderPartOrWhatTheCallerGives) {
    const struct {
        const char* path;
        const char* folder;       // folderOf(path)
        const char* orOtherwise;  // folderOf(path, "<none>")
    } cases[] = {
        {"/var/lib/quorix/ComDB.txt", "/var/lib/quorix", "/var/lib/quorix"},
        {"data/station.ini", "data", "data"},
        {"/station.ini", "/", "/"},
        {"/", "/", "/"},
        {"folder/", "folder", "folder"},
        // A bare name lies in the current folder, or names none at all.
        {"station.ini", ".", "<none>"},
        {"", ".", "<none>"},
        // Another platform's separators are no folder here.
        {"C:\\Quorix\\Messplatz.qzc", ".", "<none>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(folderOf(c.path, "<none>"), c.orOtherwise) << c.path;
    }
}

}  // namespace
}  // namespace quorix
