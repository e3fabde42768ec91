// SHA-256 against known digests and against sha256sum on the real camera files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/sha256.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Feeds the message in runs of at most piece bytes, the last one shorter. An empty message makes
// no Sha256Update call, so Sha256FinishHex follows Sha256Begin directly. piece must not be 0, or
// the loop would never advance.
std::string DigestOf(const std::string& bytes, size_t piece) {
    Sha256 hash;
    Sha256Begin(&hash);
    for (size_t at = 0; at < bytes.size(); at += piece)
        Sha256Update(&hash, bytes.data() + at, std::min(piece, bytes.size() - at));
    return Sha256FinishHex(&hash);
}

TEST(Sha256, KnownDigestsWhateverThePieces) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: the length needs
                                                                      // a block of its own
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // SHA-256 works on 64-byte blocks, so 63, 64 and 65 leave a block one byte short, exactly full
    // and one byte over. 1 << 20 is larger than the million-byte message, which then goes in with
    // a single call.
    for (const auto& test : cases)
        for (size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{1} << 20})
            EXPECT_EQ(DigestOf(test.message, piece), test.digest)
                << test.message.size() << " by " << piece;
}

TEST(Sha256, CorpusFilesAgainstSha256sum) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveCommand("sha256sum")) MISSING_TOOL("sha256sum");
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(corpus + "/cameras")) {
        std::string path = entry.path().string();
        // sha256sum prints the 64 hex digits first and the file name after them; only the digits
        // are kept.
        std::string expected = RunShell("sha256sum " + ShellQuote(path)).out.substr(0, 64);
        EXPECT_EQ(DigestOf(ReadTestFile(path), 4096), expected) << path;
        ++compared;
    }
    // Without this check an empty cameras folder would pass with nothing compared.
    EXPECT_GT(compared, 0);
}

}  // namespace
