#include "platform/files/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace quorix {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorix-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        oldMask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask_);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    std::string file(const std::string& name) const { return folder_ + "/" + name; }

    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    static std::string read(const std::string& path) {
        std::string bytes, error;
        EXPECT_TRUE(readWholeFile(path, bytes, error)) << error;
        return bytes;
    }

    // The names in the folder: a failed or finished write leaves no
    // temporary file behind.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_))
            found.insert(entry.path().filename().string());
        return found;
    }

    void put(const std::string& path, const std::string& bytes, mode_t mode) const {
        std::string error;
        ASSERT_TRUE(writeFileAtomically(path, bytes, error)) << error;
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }

    std::string folder_;
    mode_t oldMask_ = 0;
};

// The writers of the program differ only in how the new file looks: a
// settings file keeps its mode, the COM database drops set-id bits, udev
// rules are always readable by all.
TEST_F(AtomicFileTest, ModeOfTheWrittenFile) {
    AtomicWrite keepAll;
    AtomicWrite database;
    database.temp = AtomicWrite::Temp::Unique;
    database.keptBits = 0777;
    AtomicWrite rules;
    rules.temp = AtomicWrite::Temp::Unique;
    rules.mode = 0644;
    rules.keepOwner = false;
    const struct {
        const char* what;
        AtomicWrite how;
        int oldMode;  // -1: no file before
        mode_t expected;
    } cases[] = {
        {"new settings file: 0666 less the umask", keepAll, -1, 0644},
        {"settings file kept group-writable", keepAll, 0664, 0664},
        {"settings file keeps its set-group-id bit", keepAll, 02660, 02660},
        {"database keeps its bits", database, 0660, 0660},
        {"database drops set-id and sticky bits", database, 06775, 0775},
        {"new file of a unique temporary name: owner only", database, -1, 0600},
        {"rules readable by all", rules, 0600, 0644},
        {"new rules readable by all", rules, -1, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = file("target");
        fs::remove(path);
        if (c.oldMode >= 0) put(path, "old", static_cast<mode_t>(c.oldMode));
        const AtomicWriteResult result = replaceFileWhole(path, "new content", c.how);
        ASSERT_TRUE(result) << std::strerror(result.error);
        EXPECT_EQ(read(path), "new content");
        EXPECT_EQ(modeOf(path), c.expected);
        EXPECT_EQ(names(), std::set<std::string>{"target"});
    }
}

TEST_F(AtomicFileTest, FailedWriteLeavesTargetAndNoTemporaryFile) {
    for (const auto temp : {AtomicWrite::Temp::BesideTarget, AtomicWrite::Temp::Unique}) {
        AtomicWrite how;
        how.temp = temp;
        // A folder where the file should be: the rename fails.
        const std::string blocked = file("blocked");
        fs::create_directory(blocked);
        fs::create_directory(blocked + "/inside");
        AtomicWriteResult result = replaceFileWhole(blocked, "bytes", how);
        EXPECT_EQ(result.step, AtomicWriteResult::Step::Replace);
        EXPECT_NE(result.error, 0);
        EXPECT_TRUE(fs::is_directory(blocked + "/inside"));
        EXPECT_EQ(names(), std::set<std::string>{"blocked"});

        // No folder for the temporary file: nothing is written.
        result = replaceFileWhole(file("missing/target"), "bytes", how);
        EXPECT_EQ(result.step, AtomicWriteResult::Step::Create);
        EXPECT_EQ(result.error, ENOENT);
        fs::remove_all(blocked);
    }
}

// The file named is the one asked for, also when the step failed on the
// temporary file beside it: that is the name the operator knows.
TEST_F(AtomicFileTest, ErrorTextNamesTheStepAndTheFile) {
    const std::string path = file("station.ini");
    put(path, "kept", 0644);
    // A stale folder under the fixed temporary name blocks the write.
    fs::create_directory(atomicTempName(path));
    FileFailure failure;
    EXPECT_FALSE(writeFileAtomically(path, "lost", failure));
    EXPECT_EQ(failure.step, FileFailure::Step::Create);
    EXPECT_EQ(failure.file, path);
    EXPECT_EQ(failure.text, "cannot create " + path + ": " + failure.systemText);
    EXPECT_EQ(read(path), "kept");
}

}  // namespace
}  // namespace quorix
