/*
 * Checks the helpers that turn URLs and platform ids into local file names, and the lookup of
 * program, documents and data folders from environment variables. The file-name cases are built so
 * that no input yields a path outside the target folder, and variables are set through ScopedEnv.
 */
#include "common/open.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/folders.h"
#include "tests/support/temp_dir.h"

namespace quenbal {
namespace {

// The name is what follows the last slash or drive colon. A URL ending in a slash gives an empty
// name.
TEST(Open, FileNameFromUrl) {
    EXPECT_EQ(FileNameFromUrl("https://x.example/logos/marca.svg"), "marca.svg");
    EXPECT_EQ(FileNameFromUrl("marca.svg"), "marca.svg");
    EXPECT_EQ(FileNameFromUrl("https://x.example/"), "");
    EXPECT_EQ(FileNameFromUrl("c:marca.svg"), "marca.svg");
}

// Only the last segment is kept, with either slash kind as separator. A last segment of ".." gives
// an empty name rather than a parent reference.
TEST(Open, SafeFileNameNeverLeavesTheFolder) {
    EXPECT_EQ(SafeFileName("https://x.example/a/../../etc/passwd"), "passwd");
    EXPECT_EQ(SafeFileName("..\\..\\win.ini"), "win.ini");
    EXPECT_EQ(SafeFileName("https://x.example/.."), "");
    EXPECT_EQ(SafeFileName(".."), "");
    EXPECT_EQ(SafeFileName("logo.svg"), "logo.svg");
}

// The charge's id names its receipt only when it is a plain number: nothing from the platform
// chooses a folder or another kind of file.
TEST(Open, ReceiptPdfNameTakesOnlyAPlainNumber) {
    // The id must be digits only and fit a signed 64-bit integer, so 9223372036854775807 is
    // accepted. Twenty nines overflow and fall back to the bare name, as does any sign, slash,
    // blank or suffix.
    const std::pair<const char*, const char*> cases[] = {
        {"123", "comprovante-123.pdf"},
        {"9223372036854775807", "comprovante-9223372036854775807.pdf"},
        {"", "comprovante.pdf"},
        {"-1", "comprovante.pdf"},
        {"../../etc/passwd", "comprovante.pdf"},
        {"12/34", "comprovante.pdf"},
        {"12 ", "comprovante.pdf"},
        {"12.pdf", "comprovante.pdf"},
        {"99999999999999999999", "comprovante.pdf"},
    };
    for (const auto& [idpk, name] : cases) {
        EXPECT_EQ(ReceiptPdfName(idpk), name) << idpk;
    }
    // The printed pages' PDFs follow the same rule under their own prefix.
    EXPECT_EQ(ChargePdfName("QRCode-PIX", "5046"), "QRCode-PIX-5046.pdf");
    EXPECT_EQ(ChargePdfName("Comprovante-PIX", "../5046"), "Comprovante-PIX.pdf");
}

// Without user-dirs.dirs the folder is $HOME/Documents. Once that file exists, its
// XDG_DOCUMENTS_DIR line wins, with $HOME expanded and comment lines skipped. Both results end in
// a slash.
TEST(Open, DocumentsFolderFollowsXdgAndEndsInSlash) {
    test::TempDir dir;
    test::ScopedEnv home("HOME", dir.path().string());
    test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").string());
    EXPECT_EQ(DocumentsFolder(), (dir / "Documents").string() + "/");
    std::filesystem::create_directories(dir / "cfg");
    std::ofstream(dir / "cfg/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n";
    EXPECT_EQ(DocumentsFolder(), (dir / "Documentos").string() + "/");
}

// QUENBAL_PROGRAM_DIR replaces the program folder while it is set, and without it the folder is
// still absolute. Each level CreateOwnerOnlyFolders makes gets mode 0700, and SdkDataFolder is
// placed under XDG_DATA_HOME.
TEST(Folders, ProgramFolderOverrideAndOwnerOnlyFolders) {
    test::TempDir dir;
    {
        test::ScopedEnv program("QUENBAL_PROGRAM_DIR", dir.path().string());
        EXPECT_EQ(ProgramFolder(), dir.path());
    }
    EXPECT_TRUE(ProgramFolder().is_absolute());
    const auto nested = dir / "a/b";
    ASSERT_TRUE(CreateOwnerOnlyFolders(nested));
    for (const auto& folder : {dir / "a", nested}) {
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
    }
    test::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    EXPECT_EQ(SdkDataFolder(), dir / "data/talvenorSDK");
}

}  // namespace
}  // namespace quenbal
