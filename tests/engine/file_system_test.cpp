/*
 * Checks how FileSystem reads files and turns sound names into paths, against real files in a
 * scratch directory. Each test gets its own directory with subfolders a and b, set as the root in
 * SetUp and removed in TearDown. The sound tests change files on disk between lookups to tell
 * remembered answers from fresh ones.
 */
#include "engine/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace eng {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process id and the test's name keep tests that run in parallel out of each other's
        // files.
        m_dir = fs::temp_directory_path() / ("file_system_test_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "a");
        fs::create_directories(m_dir / "b");
        files.setRoot(m_dir.string());
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed cleanup there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    void write(const std::string& name) { std::ofstream(m_dir / name) << "RIFF"; }
    std::string at(const std::string& name) const { return (m_dir / name).string(); }

    FileSystem files;
    fs::path m_dir;
};

TEST_F(FileSystemTest, TextIsReadWholeByteForByte) {
    // The CRLF would show newline translation, the NUL a string cut at its terminator, and the
    // 70000 further bytes a read that stops after one buffer. Since 7 is odd, i * 7 runs through
    // all 256 byte values.
    std::string binary = "line\r\n";
    binary += '\0';
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>(i * 7);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"empty.txt", ""}, {"one.txt", "x"}, {"big.bin", binary}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(m_dir / c.name, std::ios::binary) << c.bytes;
        const auto got = files.readText(c.name);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->size(), c.bytes.size());
        // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary content.
        EXPECT_TRUE(*got == c.bytes);
    }
    EXPECT_FALSE(files.readText("none.txt").has_value());
}

TEST_F(FileSystemTest, SoundNamesFindTheirCarriedFormat) {
    files.addSearchPath("a");
    write("a/hit.ogg");
    write("a/step.wav");
    write("a/song.mp3");
    struct Case {
        const char* name;
        std::string expected;
    };
    // Each request asks for .mp3, while the file may carry another extension; a name with no file
    // in any format gives an empty string.
    const Case cases[] = {
        {"hit.mp3", at("a/hit.ogg")},
        {"step.mp3", at("a/step.wav")},
        {"song.mp3", at("a/song.mp3")},
        {"none.mp3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files.soundPath(c.name), c.expected);
        EXPECT_EQ(files.resolveSound(c.name), c.expected);
    }
    // The missing sound was asked for through both functions but is listed once.
    EXPECT_EQ(files.missing(), (std::vector<std::string>{"sound:none.mp3"}));
}

TEST_F(FileSystemTest, SoundsAreResolvedOnceUntilTheSearchPathsChange) {
    files.addSearchPath("a");
    write("a/hit.wav");
    EXPECT_EQ(files.resolveSound("hit.mp3"), at("a/hit.wav"));
    EXPECT_EQ(files.resolveSound("gone.mp3"), "");
    // The first answers stand, whatever the disk does now.
    fs::remove(m_dir / "a/hit.wav");
    // The file appears after the lookup has failed, so the empty answer below shows that misses
    // are remembered as well as hits.
    write("a/gone.wav");
    EXPECT_EQ(files.resolveSound("hit.mp3"), at("a/hit.wav"));
    EXPECT_EQ(files.resolveSound("gone.mp3"), "");
    EXPECT_EQ(files.missing(), (std::vector<std::string>{"sound:gone.mp3"}));

    // A new search path looks again; a sound still missing is not listed twice.
    write("b/hit.ogg");
    // Adding a path discards both kinds of remembered answer: hit is now found in b, and gone is
    // found in a, where its file was created too late for the first lookup.
    files.addSearchPath("b");
    EXPECT_EQ(files.resolveSound("hit.mp3"), at("b/hit.ogg"));
    EXPECT_EQ(files.resolveSound("gone.mp3"), at("a/gone.wav"));
    fs::remove(m_dir / "a/gone.wav");
    // Setting the root, even to the same directory, also forces a new lookup. The file was just
    // deleted, so the answer turns empty again while the missing list keeps its single entry.
    files.setRoot(m_dir.string());
    EXPECT_EQ(files.resolveSound("gone.mp3"), "");
    EXPECT_EQ(files.missing(), (std::vector<std::string>{"sound:gone.mp3"}));
}

} // namespace
} // namespace eng
