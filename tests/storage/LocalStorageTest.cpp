/*
 * Exercises a store of string values kept as one JSON object in a single file. Reads go to the
 * file, so two stores or two processes over the same path see each other's writes. A file that
 * does not hold a JSON object is moved aside and reads as empty, and the next write starts a new
 * one. The tests compare the file's own content as well as the answers, and look for leftovers in
 * its folder.
 */
#include "StorageTestSupport.h"

#include "common/Json.h"
#include "storage/LocalStorage.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace tilva::storage::test {

namespace {

class LocalStorageTest : public StorageTest
{
protected:
    std::filesystem::path file() const { return dataDir() / "local-storage.json"; }

    // Binary mode keeps the bytes as they are. A missing file gives an empty string, not an error.
    static std::string read(const std::filesystem::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    // Names in the data folder other than the store itself.
    std::vector<std::string> strayFiles() const
    {
        // A temporary or lock file left by a write would be listed here, and so would a copy set
        // aside as corrupt.
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dataDir())) {
            if (entry.path() != file()) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }
};

TEST_F(LocalStorageTest, GetSetRemove)
{
    LocalStorage store(file());
    EXPECT_EQ(store.file(), file());
    // The file does not exist yet, which reads as a missing key and not as a failure.
    EXPECT_EQ(store.getItem("tilva_session"), std::nullopt);
    // The value is itself JSON, with accents and escaped quotes, so it must survive being escaped
    // once more as a string inside the outer object.
    const std::string session = R"({"user":{"name":"Aïcha \"la caissière\""},"timestamp":1})";
    store.setItem("tilva_session", session);
    store.setItem("tilva_last_sync_time", "2025-03-01T09:30:00.000Z");
    store.setItem("tilva_last_sync_time", "2025-03-02T09:30:00.000Z");

    // A second store over the same folder sees the writes: nothing is cached.
    LocalStorage other(file());
    EXPECT_EQ(other.getItem("tilva_session"), session);
    EXPECT_EQ(other.getItem("tilva_last_sync_time"), "2025-03-02T09:30:00.000Z");
    // Parsed before comparing, so the order of the members does not matter. The session must be a
    // string member, not a nested object.
    EXPECT_EQ(
        Json::parse(read(file())),
        (Json{{"tilva_session", session}, {"tilva_last_sync_time", "2025-03-02T09:30:00.000Z"}}));

    other.removeItem("tilva_session");
    // Removing a key that was never set is not an error and leaves the others in place.
    other.removeItem("never_set");
    EXPECT_EQ(store.getItem("tilva_session"), std::nullopt);
    EXPECT_EQ(store.getItem("tilva_last_sync_time"), "2025-03-02T09:30:00.000Z");
    EXPECT_TRUE(strayFiles().empty());
}

// The typed keys read and write the members a file of the previous release holds, each its
// own: the pull mark is a member of its own, absent from such a file, and writing or removing
// it leaves the sync mark as it was.
TEST_F(LocalStorageTest, TypedKeysAreTheStoredMembersEachItsOwn)
{
    const Json previous = {{"tilva_session", R"({"user":{"id":"admin-1"}})"},
                           {"tilva_last_sync_time", "2025-03-02T09:30:00.000Z"},
                           {"tilva_sync_token", "jeton-de-caisse"},
                           {"tilva_printer", "{}"}};
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the store reads it.
    std::ofstream(file(), std::ios::binary) << previous.dump();
    // Const, although set and remove are called on it below: what they change is the file, not the
    // object.
    const LocalStorage store(file());
    struct Case
    {
        LocalStorage::Key key;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {LocalStorage::Key::Session, R"({"user":{"id":"admin-1"}})"},
        {LocalStorage::Key::SyncMark, "2025-03-02T09:30:00.000Z"},
        {LocalStorage::Key::PullMark, std::nullopt},
        {LocalStorage::Key::TillToken, "jeton-de-caisse"},
        {LocalStorage::Key::Printer, "{}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(LocalStorage::name(c.key));
        EXPECT_EQ(store.get(c.key), c.stored);
    }

    store.set(LocalStorage::Key::PullMark, "2025-03-02T09:29:58.000Z");
    // The old content plus one member: an exact match proves that the other members were carried
    // over.
    Json expected = previous;
    expected["tilva_last_pull_time"] = "2025-03-02T09:29:58.000Z";
    EXPECT_EQ(Json::parse(read(file())), expected);
    // Removal erases the member instead of leaving a null, or the file would no longer equal the
    // earlier content.
    store.remove(LocalStorage::Key::PullMark);
    EXPECT_EQ(Json::parse(read(file())), previous);
}

TEST_F(LocalStorageTest, UnreadableFileReadsAsEmptyAndIsKeptAside)
{
    // Text cut short, an array, an empty file and a bare string: the second and the last are valid
    // JSON, but not an object.
    const char *contents[] = {"{\"tilva_session\": \"abc", "[1, 2]", "", "\"text\""};
    for (const char *content : contents) {
        SCOPED_TRACE(content);
        // Clears the copy from the round before, so the one checked below comes from this content.
        std::filesystem::remove(dataDir() / "local-storage.json.corrupt");
        std::ofstream(file(), std::ios::binary) << content;
        captureLog(common::LogLevel::Error);
        LocalStorage store(file());
        EXPECT_EQ(store.getItem("tilva_session"), std::nullopt);
        EXPECT_EQ(read(dataDir() / "local-storage.json.corrupt"), content);
        // The bad file is moved, not copied, so its name is free for the next write.
        EXPECT_FALSE(std::filesystem::exists(file()));
        // One line for this round alone: captureLog starts the capture afresh.
        ASSERT_EQ(logLines().size(), 1u);
        EXPECT_THAT(logLines()[0], ::testing::HasSubstr("local-storage.json.corrupt"));

        store.setItem("k", "v");
        EXPECT_EQ(read(file()), R"({"k":"v"})");
        std::filesystem::remove(file());
    }
}

TEST_F(LocalStorageTest, WritesFromTwoProcessesLeaveAValidFileAndNoTemporary)
{
    // Written before the fork, so both processes start from a file that exists.
    std::ofstream(file()) << R"({"seed":"1"})";
    constexpr int kWrites = 150;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        try {
            LocalStorage store(file());
            for (int i = 0; i < kWrites; ++i) {
                store.setItem("child", std::to_string(i));
            }
        } catch (...) {
            // An exception must not leave this block, or the child would carry on into the test
            // framework. It is reported through the exit status instead.
            status = 1;
        }
        // Ends the child without running destructors or exit handlers, so the fixture is torn down
        // by the parent alone.
        _exit(status);
    }
    LocalStorage store(file());
    int readsThatFailed = 0;
    for (int i = 0; i < kWrites; ++i) {
        // The length runs through 0, 40 and so on up to 240 and then drops back to 0, so a short
        // text often follows a longer one; overwriting in place would leave a tail behind.
        store.setItem("parent", std::string(static_cast<std::size_t>(i % 7) * 40, 'x'));
        // With false as the last argument, a parse error gives a discarded value instead of an
        // exception. It is not an object, so a half-written file is counted.
        const Json parsed = Json::parse(read(file()), nullptr, false);
        readsThatFailed += parsed.is_object() ? 0 : 1;
    }
    int status = 0;
    // Waits for the child before the last checks, so no write is still under way when the folder
    // is listed.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readsThatFailed, 0);
    EXPECT_TRUE(Json::parse(read(file()), nullptr, false).is_object());
    // The message is built only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(strayFiles().empty()) << strayFiles().front();
}

} // namespace

} // namespace tilva::storage::test
