#include "screens/svg_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/endpoints.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "shell/elements.h"
#include "tests/screens/screens_fixture.h"

namespace quenbal::screens::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kToken = "var(--kit-color-primary)";
constexpr const char* kIcon = "ico-money-black.svg";  // served by the sandbox, not cached yet

// A picture with the brand placeholder three times and an upper-case look-alike that is not it.
const std::string kRecolourable =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)svg"
    R"svg(<rect x="1" y="1" width="10" height="10" fill="var(--kit-color-primary)"/>)svg"
    R"svg(<rect x="12" y="1" width="10" height="10" stroke="var(--kit-color-primary)" fill="none"/>)svg"
    R"svg(<circle cx="6" cy="18" r="4" fill="var(--kit-color-primary)"/>)svg"
    R"svg(<circle cx="18" cy="18" r="4" fill="VAR(--kit-color-primary)"/>)svg"
    R"svg(</svg>)svg";

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

std::string SourceOf(const shell::TSvgImage& image) {
    return image.Source().toStdString();
}

std::string ServedBytes(const std::string& name) {
    return ReadBinaryFile(sandbox::DefaultResourcesDir() / "images" / name);
}

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class SvgControllerTest : public ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        server().clearRequests();
    }

    // Waits until every request made so far has handed its picture over (or nothing).
    static bool Settle() {
        return WaitFor([] { return SvgDownloadsRunning() == 0; });
    }

    static fs::path Cached(const std::string& name) { return SvgCacheFolder() / name; }

    static std::vector<sandbox::RecordedRequest> ImageGets(const std::string& name) {
        return Requests("GET", "/images/" + name);
    }

    // A sandbox of its own that the test stops: the shared one keeps serving the others.
    static std::unique_ptr<sandbox::SandboxServer> OwnSandbox() {
        auto own = std::make_unique<sandbox::SandboxServer>();
        own->start();
        Endpoints endpoints = CurrentEndpoints();
        endpoints.imageBucket = own->baseUrl() + "/images/";
        SetCurrentEndpoints(endpoints);
        return own;
    }
};

TEST_F(SvgControllerTest, CacheFolderIsUnderTheProgramFolder) {
    EXPECT_EQ(SvgCacheFolder(), programDir() / "images" / "SVG" / "");
    EXPECT_TRUE(fs::is_directory(programDir() / "images" / "SVG"));
}

// No name, or nothing safe left of it: the picture goes and nobody is asked.
TEST_F(SvgControllerTest, NoUsableNameClearsTheElementWithoutAsking) {
    for (const char* name : {"", "..", "icones/..", "icones/", "c:\\", "."}) {
        SCOPED_TRACE(name);
        shell::TSvgImage image;
        ASSERT_TRUE(image.setSource(QString::fromStdString(kRecolourable)));
        LoadSVGImage(&image, name, "#1A2B3C");
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_TRUE(image.Source().isEmpty());
        EXPECT_EQ(SvgDownloadsRunning(), 0);
        ASSERT_TRUE(RunQueuedSteps());
        EXPECT_TRUE(image.IsEmpty());
    }
    EXPECT_TRUE(Requests("GET", "/images/").empty());
}

// A name with folders in it is reduced to its last part: no file outside the cache folder is read
// or written, and the bucket is asked for the last part only.
TEST_F(SvgControllerTest, FoldersInTheNameNeverLeaveTheCacheFolder) {
    const fs::path outside = programDir() / "segredo.svg";  // where "SVG/../../segredo.svg" leads
    WriteTextFile(outside, kRecolourable);
    shell::TSvgImage image;
    LoadSVGImage(&image, "../../segredo.svg", "");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(image.IsEmpty());  // the bucket has no such picture
    ASSERT_EQ(ImageGets("").size(), 1u);
    EXPECT_EQ(ImageGets("")[0].path, "/images/segredo.svg");
    EXPECT_EQ(ReadTextFile(outside), kRecolourable);
    EXPECT_TRUE(Entries(SvgCacheFolder()).empty());
}

TEST_F(SvgControllerTest, CachedPictureIsRecolouredWhereTheExactPlaceholderIs) {
    WriteTextFile(Cached("marca.svg"), kRecolourable);
    shell::TSvgImage image;
    LoadSVGImage(&image, "marca.svg", "#1A2B3C");
    EXPECT_TRUE(image.IsEmpty());  // shown only once read, never on the interface thread
    ASSERT_TRUE(Settle());
    const std::string source = SourceOf(image);
    EXPECT_EQ(Count(source, "#1A2B3C"), 3u);
    EXPECT_EQ(Count(source, kToken), 0u);
    EXPECT_EQ(Count(source, "VAR(--kit-color-primary)"), 1u);
    EXPECT_FALSE(image.IsEmpty());
    EXPECT_TRUE(ImageGets("").empty());
    // The file keeps its placeholders for the next colour.
    EXPECT_EQ(ReadTextFile(Cached("marca.svg")), kRecolourable);
}

// Only a plain colour goes into the picture; anything else leaves the text as it was.
TEST_F(SvgControllerTest, OnlyValidColoursAreSubstituted) {
    WriteTextFile(Cached("marca.svg"), kRecolourable);
    struct Case {
        const char* color;
        bool substituted;
    };
    const Case cases[] = {
        {"#abc", true},        {"#1A2B3C", true},  {"#801A2B3C", true},   {"gold", true},
        {"DarkRed", true},     {"", false},        {"red;", false},       {"\"><script", false},
        {"#12", false},        {"#12345", false},  {"#1A2B3C4", false},   {"#GGGGGG", false},
        {"#1A2B3C;x", false},  {"url(#x)", false}, {"rgb(1,2,3)", false}, {"notacolour", false},
        {"gold\"/><x", false}, {" gold", false},   {"$FF1A2B3C", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        shell::TSvgImage image;
        LoadSVGImage(&image, "marca.svg", c.color);
        ASSERT_TRUE(Settle());
        const std::string expected =
            c.substituted ? ReplaceAll(kRecolourable, kToken, c.color) : kRecolourable;
        EXPECT_EQ(SourceOf(image), expected);
    }
}

TEST_F(SvgControllerTest, MissingPictureIsDownloadedOnceAndKept) {
    ASSERT_FALSE(fs::exists(Cached(kIcon)));
    shell::TSvgImage image;
    LoadSVGImage(&image, kIcon, "#00AA00");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ImageGets(kIcon).size(), 1u);
    EXPECT_EQ(ReadBinaryFile(Cached(kIcon)), ServedBytes(kIcon));
    EXPECT_FALSE(image.IsEmpty());
    EXPECT_EQ(SourceOf(image), ReplaceAll(ServedBytes(kIcon), kToken, "#00AA00"));
    // Only the picture is left in the folder, no temporary file.
    EXPECT_EQ(Entries(SvgCacheFolder()), std::set<std::string>{kIcon});

    shell::TSvgImage again;
    LoadSVGImage(&again, kIcon, "gold");
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(again.IsEmpty());
    EXPECT_EQ(ImageGets(kIcon).size(), 1u);  // from the cache
}

TEST_F(SvgControllerTest, ElementsAskingForTheSameMissingPictureShareOneDownload) {
    // The answer is held back a little, so every request arrives while the download is out.
    server().addFault(
        {.pathPrefix = "/images/", .count = 1, .kind = sandbox::FaultKind::Timeout, .delayMs = 500});
    shell::TSvgImage first, second, third;
    LoadSVGImage(&first, kIcon, "#FF0000");
    LoadSVGImage(&second, kIcon, "#00FF00");
    LoadSVGImage(&third, kIcon, "");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ImageGets(kIcon).size(), 1u);
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_FALSE(second.IsEmpty());
    EXPECT_FALSE(third.IsEmpty());
    // Each element keeps its own colour.
    EXPECT_NE(SourceOf(first).find("#FF0000"), std::string::npos);
    EXPECT_NE(SourceOf(second).find("#00FF00"), std::string::npos);
    EXPECT_EQ(SourceOf(third), ServedBytes(kIcon));
    EXPECT_EQ(ReadBinaryFile(Cached(kIcon)), ServedBytes(kIcon));
    EXPECT_EQ(Entries(SvgCacheFolder()), std::set<std::string>{kIcon});
}

// An answer that is not a picture leaves no file behind, and the next request tries again.
TEST_F(SvgControllerTest, FailedDownloadLeavesNothingAndIsTriedAgain) {
    struct Case {
        const char* name;
        sandbox::FaultKind kind;
    };
    for (const Case& c :
         {Case{"500", sandbox::FaultKind::ServerError}, Case{"html", sandbox::FaultKind::Malformed},
          Case{"closed", sandbox::FaultKind::Close}, Case{"401", sandbox::FaultKind::Unauthorized}}) {
        SCOPED_TRACE(c.name);
        server().reset();
        server().addFault({.pathPrefix = "/images/", .count = 1, .kind = c.kind});
        std::error_code ec;
        fs::remove(Cached(kIcon), ec);

        shell::TSvgImage image;
        LoadSVGImage(&image, kIcon, "");
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_TRUE(Entries(SvgCacheFolder()).empty());

        LoadSVGImage(&image, kIcon, "");
        ASSERT_TRUE(Settle());
        EXPECT_EQ(ImageGets(kIcon).size(), 2u);
        EXPECT_FALSE(image.IsEmpty());
        EXPECT_EQ(ReadBinaryFile(Cached(kIcon)), ServedBytes(kIcon));
    }
}

TEST_F(SvgControllerTest, PictureTheBucketDoesNotHaveShowsNothing) {
    shell::TSvgImage image;
    LoadSVGImage(&image, "nao-existe.svg", "");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(ImageGets("nao-existe.svg").size(), 1u);
    EXPECT_TRUE(Entries(SvgCacheFolder()).empty());
}

// Two calls on one element, the first answering last: the element ends with the second.
TEST_F(SvgControllerTest, LateAnswerDoesNotOverwriteANewerCall) {
    WriteTextFile(Cached("marca.svg"), kRecolourable);
    const std::unique_ptr<sandbox::SandboxServer> slow = OwnSandbox();
    // Held until the sandbox stops.
    slow->addFault(
        {.pathPrefix = "/images/", .count = 1, .kind = sandbox::FaultKind::Timeout, .delayMs = 60000});

    shell::TSvgImage image;
    LoadSVGImage(&image, kIcon, "");
    ASSERT_TRUE(WaitFor([&] { return !slow->requests().empty(); }));
    LoadSVGImage(&image, "marca.svg", "#1A2B3C");
    ASSERT_TRUE(WaitFor([&] { return !image.IsEmpty(); }));
    const std::string newer = SourceOf(image);
    EXPECT_EQ(newer, ReplaceAll(kRecolourable, kToken, "#1A2B3C"));
    ASSERT_EQ(SvgDownloadsRunning(), 1);  // the first is still out

    slow->stop();  // the held answer goes out now
    ASSERT_TRUE(Settle());
    // The first answer did arrive whole, and was not shown.
    EXPECT_EQ(ReadBinaryFile(Cached(kIcon)), ServedBytes(kIcon));
    EXPECT_EQ(SourceOf(image), newer);
}

// A later call that shows nothing wins over an earlier one as well.
TEST_F(SvgControllerTest, LateAnswerDoesNotComeBackAfterTheElementWasCleared) {
    server().addFault(
        {.pathPrefix = "/images/", .count = 1, .kind = sandbox::FaultKind::Timeout, .delayMs = 300});
    shell::TSvgImage image;
    LoadSVGImage(&image, kIcon, "");
    LoadSVGImage(&image, "", "");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ImageGets(kIcon).size(), 1u);
    EXPECT_TRUE(fs::exists(Cached(kIcon)));
    EXPECT_TRUE(image.IsEmpty());
}

TEST_F(SvgControllerTest, ElementGoneBeforeTheAnswerIsLeftAlone) {
    server().addFault(
        {.pathPrefix = "/images/", .count = 1, .kind = sandbox::FaultKind::Timeout, .delayMs = 300});
    auto image = std::make_unique<shell::TSvgImage>();
    LoadSVGImage(image.get(), kIcon, "");
    image.reset();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ReadBinaryFile(Cached(kIcon)), ServedBytes(kIcon));
}

TEST_F(SvgControllerTest, UnwritableProgramFolderUsesTheUserCache) {
    WriteTextFile(programDir() / "arquivo", "not a folder");
    ::quenbal::test::ScopedEnv program("QUENBAL_PROGRAM_DIR",
                                       (programDir() / "arquivo" / "programa").string());
    const fs::path expected = programDir() / "cache" / "quenbal" / "images" / "SVG" / "";
    EXPECT_EQ(SvgCacheFolder(), expected);

    shell::TSvgImage image;
    LoadSVGImage(&image, kIcon, "");
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(image.IsEmpty());
    EXPECT_EQ(ReadBinaryFile(expected / kIcon), ServedBytes(kIcon));
}

TEST_F(SvgControllerTest, StoppedSandboxWithEmptyCacheShowsNothing) {
    const std::unique_ptr<sandbox::SandboxServer> gone = OwnSandbox();
    gone->stop();
    shell::TSvgImage image;
    LoadSVGImage(&image, kIcon, "#1A2B3C");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_TRUE(Entries(SvgCacheFolder()).empty());
}

}  // namespace
}  // namespace quenbal::screens::test
