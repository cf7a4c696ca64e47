/*
 * Checks the three outcomes of IsLoadableBitmap: true, false, or an EFOpenError for a name it
 * cannot open as a regular file. Small files made by Head pin down the decision by magic and
 * header size, while images from the BMP suite exercise the cases settled by decoding. The
 * remaining tests pass names that must throw, through ExpectCannotOpen.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "DibFixtures.h"
#include "common/Exceptions.h"
#include "display/BitmapTest.h"
#include "support/BmpSuite.h"

namespace {

// The first bytes of a file: "BM", then a header size at offset 14 when size allows.
TBytes Head(std::size_t size, const char* magic, std::uint32_t infoSize) {
    TBytes b(size, 0);
    // The second bound keeps a one-byte file within its buffer: Head(1, "BM", 0) holds just the
    // 'B'.
    for (std::size_t i = 0; i < 2 && i < size; ++i) {
        b[i] = static_cast<std::uint8_t>(magic[i]);
    }
    // The header size fills bytes 14 to 17, so 18 bytes is the shortest file that can hold it;
    // below that infoSize is ignored.
    if (size >= 18) {
        SetLE32(b, 14, infoSize);
    }
    return b;
}

struct TestCase {
    std::string name;
    TBytes bytes;
    bool loadable;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in failures instead
// of dumping its bytes.
void PrintTo(const TestCase& c, std::ostream* os) {
    *os << c.name;
}

class IsLoadableBitmapRule : public ::testing::TestWithParam<TestCase> {};

TEST_P(IsLoadableBitmapRule, LooksOnlyAtTheMagicAndTheHeaderSize) {
    TTempDir dir;
    const std::string name = dir.Write("f.bmp", GetParam().bytes);
    EXPECT_EQ(IsLoadableBitmap(name), GetParam().loadable);
}

TBytes WithGarbage(TBytes b) {
    b.resize(300, 0xEE); // nothing past the header size is looked at
    return b;
}

// An empty file counts as loadable, yet 1 to 17 bytes do not. Sizes 108 and 124 fail here because
// only garbage follows them; whole images with other headers pass in the next test. The names
// become test names, so they must be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    BitmapTest, IsLoadableBitmapRule,
    ::testing::Values(TestCase{"empty", {}, true}, TestCase{"oneByte", Head(1, "BM", 0), false},
                      TestCase{"justBM", Head(2, "BM", 0), false},
                      TestCase{"seventeenBytes", Head(17, "BM", 0), false},
                      TestCase{"eighteenBytes40", Head(18, "BM", 40), true},
                      TestCase{"eighteenBytes12", Head(18, "BM", 12), true},
                      TestCase{"header40", WithGarbage(Head(18, "BM", 40)), true},
                      TestCase{"header12", WithGarbage(Head(18, "BM", 12)), true},
                      TestCase{"header108", WithGarbage(Head(18, "BM", 108)), false},
                      TestCase{"header124", WithGarbage(Head(18, "BM", 124)), false},
                      TestCase{"header0", WithGarbage(Head(18, "BM", 0)), false},
                      TestCase{"header41", WithGarbage(Head(18, "BM", 41)), false},
                      TestCase{"magicBA", WithGarbage(Head(18, "BA", 40)), false},
                      TestCase{"magicLowerCase", WithGarbage(Head(18, "bm", 40)), false},
                      TestCase{"wholeBitmap",
                               BmpFile(IndexedDib(Pattern(3, 2, {0x010203, 0x040506}), 1)), true}),
    [](const auto& info) { return info.param.name; });

TEST(BitmapTest, TakesEveryImageTheReaderDecodesAndNoOther) {
    // Headers of other sizes, bitfields and other kinds: the image reader decides by decoding.
    for (const char* good : {"g/pal8v5.bmp", "g/pal8v4.bmp", "g/rgb16-565.bmp", "g/pal8os2.bmp"}) {
        EXPECT_TRUE(IsLoadableBitmap((Suite() / good).string())) << good;
    }
    TTempDir dir;
    std::ifstream in(Suite() / "g/pal8v5.bmp", std::ios::binary);
    // The extra parentheses round the first iterator stop this from being parsed as a function
    // declaration.
    TBytes v5((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first third keeps the start of the header intact, so the refusal has to come from the
    // missing data.
    v5.resize(v5.size() / 3);
    EXPECT_FALSE(IsLoadableBitmap(dir.Write("cut.bmp", v5))) << "a V5 bitmap cut short";
    const TBytes text = {'P', 'N', 'G', ' ', 'o', 'r', ' ', 'n', 'o', 't', '\n'};
    EXPECT_FALSE(IsLoadableBitmap(dir.Write("text.png", text)));
}

// Names that are not regular files are refused without being read.
void ExpectCannotOpen(const std::string& name) {
    // Either return value is a failure; only the exception passes. FAIL leaves this helper but not
    // the calling test, so the names after it are still tried.
    try {
        IsLoadableBitmap(name);
        FAIL() << name << " was read";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + name);
    }
}

TEST(BitmapTest, RefusesWhatIsNotARegularFile) {
    TTempDir dir;
    ExpectCannotOpen((dir.Path() / "missing.bmp").string());
    ExpectCannotOpen(dir.Path().string());
    // A FIFO without a writer would block an ordinary open for ever.
    const std::string fifo = (dir.Path() / "fifo.bmp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ExpectCannotOpen(fifo);
    ExpectCannotOpen("/dev/zero"); // would never end
    const std::string sock = (dir.Path() / "sock.bmp").string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less, so that at least one zero from addr{} remains after the copied path and
    // terminates it.
    ASSERT_LT(sock.size(), sizeof(addr.sun_path));
    std::copy(sock.begin(), sock.end(), addr.sun_path);
    // Binding is what creates the socket's entry in the file system; nothing needs to listen on
    // it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ExpectCannotOpen(sock);
    ::close(fd);
}

TEST(BitmapTest, RefusesAFileItMayNotRead) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root: permissions do not stop reading";
    }
    TTempDir dir;
    // These same 18 bytes are accepted in the eighteenBytes40 case, so the exception can only come
    // from the permissions removed below.
    const std::string name = dir.Write("locked.bmp", Head(18, "BM", 40));
    ASSERT_EQ(::chmod(name.c_str(), 0), 0);
    ExpectCannotOpen(name);
}

} // namespace
