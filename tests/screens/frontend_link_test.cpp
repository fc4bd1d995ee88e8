/*
 * Checks that a login link built through chained setters carries its members as JSON in a fixed
 * member order, Base64 encoded and quoted after the login address, and that the address helpers
 * decide which bases are web addresses and which may carry the password. CarriedJson strips the
 * frame and decodes it so each table row can compare the exact JSON the front end gets. A separate
 * test checks that the Base64 text is broken into 76-character lines joined by CR LF. The
 * remaining tests cover empty bases, null links and the forgot-password, register and login
 * destinations built from a base with or without a closing slash.
 */
#include "screens/frontend_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/base64.h"

namespace quenbal::screens {
namespace {

// kBase is the base handed to getEncode. kPrefix is what every link is expected to start with:
// that base followed by "?encode='". The carried text therefore sits between that quote and a
// final closing quote.
constexpr const char* kBase = "https://app.quenbal.example/#/auth/login";
constexpr const char* kPrefix = "https://app.quenbal.example/#/auth/login?encode='";

// The JSON a link carries: the text between the quotes, Base64 decoded. Fails the test when the
// link does not have the expected frame.
std::string CarriedJson(const std::string& link) {
    const std::string prefix = kPrefix;
    EXPECT_TRUE(link.starts_with(prefix)) << link;
    EXPECT_TRUE(link.ends_with("'")) << link;
    // The expectations above only record failures and let the function go on. This guard returns
    // before substr when the prefix is missing or nothing follows it, so the length below can
    // never underflow.
    if (!link.starts_with(prefix) || link.size() < prefix.size() + 1) {
        return {};
    }
    // Keeps what follows the prefix except the last character, the closing quote. For a link of
    // prefix length plus 9, this keeps 8 characters.
    const std::string encoded = link.substr(prefix.size(), link.size() - prefix.size() - 1);
    // The encoded text may hold CR LF line breaks, as the 76-column test shows, and it is decoded
    // as it stands. A failed decode gives an empty string, so the row also fails on its JSON
    // comparison.
    const auto bytes = DecodeBase64Bytes(encoded);
    EXPECT_TRUE(bytes.has_value()) << encoded;
    return bytes.value_or(std::string());
}

// One table row. name becomes the gtest parameter name through the generator at the end of the
// instantiation, fill applies the setters to a fresh link, and json is the whole expected text.
struct LinkCase {
    const char* name;
    std::function<void(const IFrontendLinkPtr&)> fill;
    const char* json;  // exactly what the front end receives
};

class FrontendLinkJson : public ::testing::TestWithParam<LinkCase> {};

// The comparison is on the whole string, so any change in member order, escaping or omission makes
// the row fail.
TEST_P(FrontendLinkJson, CarriesTheMembersInOrderByteForByte) {
    const IFrontendLinkPtr link = TFrontendLink::New();
    GetParam().fill(link);
    EXPECT_EQ(CarriedJson(link->getEncode(kBase)), GetParam().json);
}

// Across the rows, "redirect" is always written, even as "" when never set. empresa_idpk,
// redirect_idpk and redirect_options appear only when they have a value, and always in the order
// email, senha, empresa_idpk, redirect, redirect_idpk, redirect_options.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrontendLinkJson,
    ::testing::Values(
        LinkCase{
            "Minimal",
            [](const IFrontendLinkPtr& l) { l->setEmail("ana@padaria.com.br")->setSenha("Quenbal@123"); },
            R"({"email":"ana@padaria.com.br","senha":"Quenbal@123","redirect":""})"},
        LinkCase{"Everything",
                 [](const IFrontendLinkPtr& l) {
                     // Every member is set here. Dates already written as dd/mm/yyyy pass through
                     // unchanged, and tipo_pix comes before the two dates inside redirect_options.
                     l->setEmail("ana@padaria.com.br")
                         ->setSenha("s3nh@")
                         ->setEmpresaIdpk("12")
                         ->setRedirect("financeiro/pix")
                         ->setRedirectIdpk("99")
                         ->setTipoPix("recebidos")
                         ->setDataFiltro("01/02/2024", "29/02/2024");
                 },
                 R"({"email":"ana@padaria.com.br","senha":"s3nh@","empresa_idpk":"12",)"
                 R"("redirect":"financeiro/pix","redirect_idpk":"99","redirect_options":)"
                 R"({"tipo_pix":"recebidos","data_inicio":"01/02/2024","data_fim":"29/02/2024"}})"},
        // The order of the setters does not matter; the order of the members does.
        LinkCase{"SettersInAnyOrder",
                 [](const IFrontendLinkPtr& l) {
                     // Dates written "1-2-2024" and "3-4-2024" come out as "01/02/2024" and
                     // "03/04/2024": zero-padded day and month with slashes. A company id of "0"
                     // is still written, because only blank company ids are dropped.
                     l->setDataFiltro("1-2-2024", "3-4-2024")
                         ->setRedirectIdpk("7")
                         ->setRedirect("r")
                         ->setEmpresaIdpk("0")
                         ->setSenha("p")
                         ->setEmail("e");
                 },
                 R"({"email":"e","senha":"p","empresa_idpk":"0","redirect":"r","redirect_idpk":"7",)"
                 R"("redirect_options":{"data_inicio":"01/02/2024","data_fim":"03/04/2024"}})"},
        LinkCase{
            "BlankCompanyAndEmptyRedirectIdAreLeftOut",
            [](const IFrontendLinkPtr& l) {
                // A company id made only of spaces and a tab counts as blank and is dropped, and
                // an empty redirect id is dropped too. The redirect "x" is still written.
                l->setEmail("e")->setSenha("p")->setEmpresaIdpk(" \t ")->setRedirect("x")->setRedirectIdpk(
                    "");
            },
            R"({"email":"e","senha":"p","redirect":"x"})"},
        // A blank redirect id is not empty: it goes out as it is.
        LinkCase{"BlankRedirectIdIsKept",
                 [](const IFrontendLinkPtr& l) { l->setEmail("e")->setSenha("p")->setRedirectIdpk(" "); },
                 R"({"email":"e","senha":"p","redirect":"","redirect_idpk":" "})"},
        LinkCase{"OnlyTheTypeOfPix",
                 [](const IFrontendLinkPtr& l) { l->setEmail("e")->setSenha("p")->setTipoPix("enviados"); },
                 R"({"email":"e","senha":"p","redirect":"","redirect_options":{"tipo_pix":"enviados"}})"},
        LinkCase{"OneDateAloneIsLeftOut",
                 [](const IFrontendLinkPtr& l) {
                     // A date pair with one side empty drops both dates but keeps the other
                     // option, so redirect_options still appears with only tipo_pix.
                     l->setEmail("e")->setSenha("p")->setTipoPix("t")->setDataFiltro("01/02/2024", "");
                 },
                 R"({"email":"e","senha":"p","redirect":"","redirect_options":{"tipo_pix":"t"}})"},
        LinkCase{"UnreadableDatesCountAsNone",
                 [](const IFrontendLinkPtr& l) {
                     // Neither date is accepted, and no other option is set, so redirect_options
                     // disappears altogether.
                     l->setEmail("e")->setSenha("p")->setDataFiltro("31/02/2024", "2024-03-01");
                 },
                 R"({"email":"e","senha":"p","redirect":""})"},
        LinkCase{"LaterDatesReplaceEarlierOnes",
                 [](const IFrontendLinkPtr& l) {
                     // The second call with two empty dates replaces the first pair, leaving no
                     // dates and no redirect_options.
                     l->setEmail("e")
                         ->setSenha("p")
                         ->setDataFiltro("01/01/2024", "02/01/2024")
                         ->setDataFiltro("", "");
                 },
                 R"({"email":"e","senha":"p","redirect":""})"},
        // The options text is kept by the link but never written on its own.
        LinkCase{"RedirectOptionsTextIsNotWritten",
                 [](const IFrontendLinkPtr& l) {
                     // The text set with setRedirectOptions is kept by the link but never appears
                     // in the output. Only tipo_pix and the dates build that member.
                     l->setEmail("e")->setSenha("p")->setRedirectOptions(R"({"tipo_pix":"outro"})");
                 },
                 R"({"email":"e","senha":"p","redirect":""})"},
        // Everything outside printable ASCII as \u escapes, quotes and backslashes escaped.
        LinkCase{"AccentsQuotesAndControlsAreEscaped",
                 [](const IFrontendLinkPtr& l) {
                     l->setEmail("joão@açaí.com.br")->setSenha("a\"b\\c\nd\te")->setRedirect("cobrança 😀");
                 },
                 R"({"email":"jo\u00E3o@a\u00E7a\u00ED.com.br","senha":"a\"b\\c\u000Ad\u0009e",)"
                 R"("redirect":"cobran\u00E7a \uD83D\uDE00"})"}),
    [](const ::testing::TestParamInfo<LinkCase>& row) { return std::string(row.param.name); });

TEST(FrontendLink, Base64GoesInLinesOf76WithCrLf) {
    // Long enough for three lines.
    const IFrontendLinkPtr link = TFrontendLink::New()
                                      ->setEmail("carlos.mendes@mercadomendes.com.br")
                                      ->setSenha("uma senha bem comprida para quebrar as linhas")
                                      ->setRedirect("financeiro/cobranca");
    const std::string text = link->getEncode(kBase);
    // Slices the encoded text directly instead of calling CarriedJson, so the CR LF breaks stay
    // visible for the checks below.
    const std::string encoded =
        text.substr(std::string(kPrefix).size(), text.size() - std::string(kPrefix).size() - 1);
    const std::string json = CarriedJson(text);
    ASSERT_FALSE(json.empty());

    std::vector<std::string> lines;
    // Splits on CR LF. On the last piece find returns npos, and substr with length npos minus
    // start takes the rest of the string.
    for (std::size_t start = 0;;) {
        const std::size_t end = encoded.find("\r\n", start);
        lines.push_back(encoded.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        // Skips the two characters of the CR LF break.
        start = end + 2;
    }
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Every line except the last must be exactly 76 characters. The last holds between 1 and
        // 76, so the text never ends with a trailing break that would leave an empty line.
        if (i + 1 < lines.size()) {
            EXPECT_EQ(lines[i].size(), 76u) << "line " << i;
        } else {
            EXPECT_GT(lines[i].size(), 0u);
            EXPECT_LE(lines[i].size(), 76u);
        }
        EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos) << "line " << i;
        joined += lines[i];
    }
    // With the breaks removed, the text must equal plain EncodeBase64Bytes of the carried JSON, so
    // the breaks are the only difference.
    EXPECT_EQ(joined, EncodeBase64Bytes(json));
}

// An empty base makes every link builder return an empty string instead of a relative link.
TEST(FrontendLink, EmptyBaseGivesNoLink) {
    const IFrontendLinkPtr link = TFrontendLink::New()->setEmail("e")->setSenha("p");
    EXPECT_EQ(link->getEncode(""), "");
    EXPECT_EQ(LinkEsqueciSenha(""), "");
    EXPECT_EQ(LinkCriarConta(""), "");
    EXPECT_EQ(LinkComLogin("", link), "");
}

// One address: whether IsWebAddress accepts it, and whether MayCarryCredentials does.
struct AddressCase {
    const char* url;
    bool web;
    bool credentials;
};

class FrontendAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(FrontendAddress, WebAndCredentialDecisions) {
    const AddressCase& c = GetParam();
    EXPECT_EQ(IsWebAddress(c.url), c.web) << c.url;
    EXPECT_EQ(MayCarryCredentials(c.url), c.credentials) << c.url;
    // A credential link exists exactly where the password may travel.
    const IFrontendLinkPtr link = TFrontendLink::New()->setEmail("e")->setSenha("segredo");
    // LinkComLogin returns an empty string exactly for the addresses that may not carry
    // credentials.
    EXPECT_EQ(LinkComLogin(c.url, link).empty(), !c.credentials) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrontendAddress,
    ::testing::Values(
        AddressCase{"https://app.quenbal.example", true, true},
        AddressCase{"HTTPS://App.Quenbal.Example/app", true, true},
        AddressCase{"https://app.quenbal.example:8443/app?x=1#y", true, true},
        AddressCase{"http://example.com", true, false}, AddressCase{"HTTP://example.com/app", true, false},
        AddressCase{"http://127.0.0.1:8080/app", true, true}, AddressCase{"http://127.0.0.1", true, true},
        AddressCase{"http://localhost:3000", true, true}, AddressCase{"http://LocalHost/app", true, true},
        AddressCase{"http://[::1]:8080/", true, true},
        // Look like this machine but are not.
        AddressCase{"http://127.0.0.1.evil.example/", true, false},
        AddressCase{"http://localhost.evil.example", true, false},
        AddressCase{"http://127.0.0.1@evil.example/", true, false},
        AddressCase{"http://evil.example\\@127.0.0.1/", true, false},
        AddressCase{"http://evil.example#@127.0.0.1/", true, false},
        AddressCase{"http://127.0.0.2/", true, false},
        // A user part never carries credentials, even over https.
        AddressCase{"https://user@app.quenbal.example", true, false},
        // Not web addresses at all.
        AddressCase{"javascript:alert(1)", false, false}, AddressCase{"file:///etc/passwd", false, false},
        AddressCase{"ftp://example.com/", false, false},
        AddressCase{"https:/app.quenbal.example", false, false}, AddressCase{"https://", false, false},
        AddressCase{"//app.quenbal.example", false, false}, AddressCase{"app.quenbal.example", false, false},
        AddressCase{" https://app.quenbal.example", false, false},
        AddressCase{"https://app quenbal.example", false, false},
        AddressCase{"http://127.0.0.1:80x/", false, false}, AddressCase{"", false, false}));

// The destinations are the base with exactly one slash, then "#/auth/" and the page name, whether
// or not the base ends in a slash.
TEST(FrontendLink, Destinations) {
    EXPECT_EQ(LinkEsqueciSenha("https://app.quenbal.example"),
              "https://app.quenbal.example/#/auth/forgot-password");
    EXPECT_EQ(LinkCriarConta("https://app.quenbal.example"), "https://app.quenbal.example/#/auth/register");
    // A base written with a closing slash gives the same destinations.
    EXPECT_EQ(LinkEsqueciSenha("https://app.quenbal.example/"),
              "https://app.quenbal.example/#/auth/forgot-password");
    EXPECT_EQ(LinkCriarConta("http://example.com/"), "http://example.com/#/auth/register");

    const IFrontendLinkPtr link =
        TFrontendLink::New()->setEmail("ana@padaria.com.br")->setSenha("Quenbal@123");
    // LinkComLogin on either form of the base gives the same text as getEncode on the full login
    // address.
    EXPECT_EQ(LinkComLogin("https://app.quenbal.example", link), link->getEncode(kBase));
    EXPECT_EQ(LinkComLogin("https://app.quenbal.example/", link), link->getEncode(kBase));
    // A null link gives no address, even with a valid base.
    EXPECT_EQ(LinkComLogin("https://app.quenbal.example", nullptr), "");
}

}  // namespace
}  // namespace quenbal::screens
