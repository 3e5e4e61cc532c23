#include "platform/keyhook/KeyHookLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/RecordingPoster.h"

namespace quorix {
namespace {

TEST(KeyHookLibrary, MissingOrIncompleteLibraryLeavesTheHookUnavailable) {
    struct Case {
        const char* name;
        std::filesystem::path path;
        const char* reason;
    };
    const Case cases[] = {
        {"missing file", std::filesystem::path(QUORIX_HOOK_LIBRARY).parent_path() / "NoSuchHook.so",
         "NoSuchHook"},
        {"relative path", KeyHookLibrary::kFileName, "full path"},
        {"entry point missing", QUORIX_INCOMPLETE_HOOK_LIBRARY, "UninstallHook"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(KeyHookLibrary::load(c.path, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(KeyHookLibrary, BindsTheBuiltLibraryAndReportsNoDisplay) {
    EXPECT_STREQ(std::filesystem::path(QUORIX_HOOK_LIBRARY).filename().c_str(), KeyHookLibrary::kFileName);
    std::string error;
    auto library = KeyHookLibrary::load(QUORIX_HOOK_LIBRARY, error);
    ASSERT_TRUE(library) << error;
    ASSERT_NE(library->GetHookRecPointer(), nullptr);
    EXPECT_EQ(library->GetHookRecPointer()->size, sizeof(QuorixHookRec));
    library->HookTastenDeactivate();
    library->HookTasteActivate(5);
    EXPECT_TRUE(library->HookIgnoreInjectedKeys(false));

    // Without an X display the hook cannot run; the host falls back to its
    // own windows' keys.
    const char* saved = std::getenv("DISPLAY");
    const std::string restore = saved ? saved : "";
    ::unsetenv("DISPLAY");
    RecordingPoster poster;
    EXPECT_FALSE(library->InstallHook([&poster](std::uint32_t m, std::int32_t w, std::int32_t l) { poster.post(m, w, l); }));
    EXPECT_TRUE(library->UninstallHook());
    if (saved) ::setenv("DISPLAY", restore.c_str(), 1);
}

}  // namespace
}  // namespace quorix
