/*
 * Checks which addresses get opened through a local forwarding page, and what that page looks like
 * on disk. The first test runs NeedsForwardingPage over a table of addresses. The second writes
 * pages with WriteForwardingPage and compares the file with ForwardingPageHtml. It then checks
 * that later writes and RemoveForwardingPages delete pages by age.
 */
#include "shell/forwarding_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/temp_dir.h"

namespace quenbal::shell {
namespace {

namespace fs = std::filesystem;

// Reads the file in binary so the comparison with ForwardingPageHtml sees the exact bytes, line
// endings included.
std::string Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(ForwardingPage, OnlyAddressesThatMayCarryAPasswordGoThroughAPage) {
    // Loopback hosts and the https login address are forwarded. Hosts that only start with a
    // loopback number, or hide one in the user part, are not forwarded, and neither are file URLs.
    const std::pair<const char*, bool> cases[] = {
        {"https://app.quenbal.example/#/auth/login?encode='eyJ9'", true},
        {"http://127.0.0.1:8080/#/auth/login", true},
        {"http://localhost/x", true},
        {"http://[::1]:9/x", true},
        {"http://loja.example/", false},
        {"http://127.0.0.1.loja.example/", false},
        {"https://127.0.0.1@loja.example/", false},  // a user part only serves to mislead
        {"file:///tmp/comprovante.pdf", false},
    };
    for (const auto& [text, forwarded] : cases) {
        // Each row's text goes into the failure message, so a failing row names its own case.
        EXPECT_EQ(NeedsForwardingPage(QUrl(QString::fromUtf8(text), QUrl::TolerantMode)), forwarded) << text;
    }
}

TEST(ForwardingPage, IsPrivateAndForwardsToTheWholeAddress) {
    test::TempDir dir;
    // The address carries CR LF, quotes, an ampersand and angle brackets, which tests the escaping
    // of every character that could end the attribute or the tag.
    const QUrl url(QStringLiteral("https://app.quenbal.example/#/auth/login?encode='eyJl\r\nbWFp'&x=\"<b>\""),
                   QUrl::TolerantMode);
    const fs::path folder = dir / "navegador";
    const fs::path page = WriteForwardingPage(folder, url);
    EXPECT_EQ(page.parent_path(), folder);
    EXPECT_EQ(page.extension(), ".html");
    // The page must be owner read and write only, and the folder owner-only.
    EXPECT_EQ(fs::status(page).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    // The page's name says nothing of the address.
    EXPECT_EQ(page.string().find("encode"), std::string::npos);

    const std::string html = Text(page);
    EXPECT_EQ(html, ForwardingPageHtml(url));
    // The address, encoded in full and escaped for the attribute, is what the browser goes to.
    std::string expected = url.toString(QUrl::FullyEncoded).toStdString();
    // The next search starts at at + to.size() so that the & of an inserted entity is not escaped
    // again: "a&b" becomes "a&amp;b", and the search resumes at index 6.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&", "&amp;"}, {"'", "&#39;"}}) {
        for (std::size_t at = expected.find(from); at != std::string::npos;
             at = expected.find(from, at + to.size())) {
            expected.replace(at, from.size(), to);
        }
    }
    EXPECT_NE(html.find("http-equiv=\"refresh\" content=\"0;url=" + expected + "\""), std::string::npos)
        << html;
    EXPECT_NE(html.find("no-referrer"), std::string::npos);
    // The first '<' after url= must be the title tag, so nothing in the address closes the meta
    // tag early.
    EXPECT_EQ(html.find('<', html.find("url=")), html.find("<title>"))
        << "nothing breaks out of the attribute";

    // Each opening has a page of its own; old ones go, recent ones stay for the browser.
    const fs::path second = WriteForwardingPage(folder, url);
    EXPECT_NE(second, page);
    // The first page is backdated five minutes, so the next write prunes it while the recent
    // second page stays.
    fs::last_write_time(page, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    WriteForwardingPage(folder, url);
    EXPECT_FALSE(fs::exists(page));
    EXPECT_TRUE(fs::exists(second));
    // A zero maximum age removes every page, whatever its time.
    RemoveForwardingPages(folder, std::chrono::seconds(0));
    EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace quenbal::shell
