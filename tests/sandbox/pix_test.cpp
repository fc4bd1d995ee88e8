// PIX charges: creation with a real BR Code, payment, reading, listing, cancelling, receipts and
// the QR image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "common/base64.h"
#include "common/date_time.h"
#include "common/json_helpers.h"
#include "tests/sandbox/sandbox_fixture.h"
#include "tests/support/temp_dir.h"

namespace quenbal::test {
namespace {

// This is the base path of the charge routes. Single charges append a slash and the identifier,
// and every call adds its own query.
constexpr const char* kPix = "/api/v1/FinanceiroMovimento/PixInstantaneo";

// EMV "ID LL value" fields of one level of the payload.
std::map<std::string, std::string> Fields(const std::string& text) {
    // Each field has a two-character ID, then a two-digit decimal length, then the value. For
    // example, "000201" yields ID "00", length 2 and value "01", and the next field starts six
    // characters on. Nested levels such as 26 and 62 are parsed by calling this again on their
    // value.
    std::map<std::string, std::string> fields;
    std::size_t pos = 0;
    while (pos + 4 <= text.size()) {
        const std::string id = text.substr(pos, 2);
        // stoul throws when the two length characters do not start with a digit, which fails the
        // test through an exception rather than an expectation.
        const std::size_t length = std::stoul(text.substr(pos + 2, 2));
        // substr clamps a count that runs past the end. A too-long length therefore still stores
        // the truncated rest and moves pos beyond the end, which ends the loop and also fails the
        // check below.
        EXPECT_LE(pos + 4 + length, text.size()) << "field " << id << " runs past the end";
        // A repeated ID keeps only its last value.
        fields[id] = text.substr(pos + 4, length);
        pos += 4 + length;
    }
    // The loop leaves fewer than four trailing characters unread, and this check catches them.
    EXPECT_EQ(pos, text.size());
    return fields;
}

// CRC-16/CCITT-FALSE, written out here on its own so the check does not trust the sandbox's.
std::string Crc(const std::string& text) {
    // The CRC is computed bit by bit, most significant bit first, starting from 0xFFFF with
    // polynomial 0x1021, with no reflection and no final XOR.
    unsigned crc = 0xFFFF;
    for (unsigned char c : text) {
        for (int bit = 7; bit >= 0; --bit) {
            // Comparing the register's top bit with the next input bit before the shift is the
            // same as shifting the input into the register. When the two bits differ, the
            // polynomial is applied.
            const bool top = (crc >> 15) & 1;
            const bool in = (c >> bit) & 1;
            crc = (crc << 1) & 0xFFFF;
            if (top != in) {
                crc ^= 0x1021;
            }
        }
    }
    char out[5];
    // The result is four upper-case hex digits, zero-padded, as they appear at the end of the
    // payload. out holds them plus the terminator.
    std::snprintf(out, sizeof out, "%04X", crc);
    return out;
}

class PixTest : public SandboxTest {};

TEST_F(PixTest, ChargeIsARealBrCode) {
    const std::string token = login();
    Reply created =
        post(std::string(kPix) + "?empresa_idpk=2&filial_idpk=0&gerar_link_compartilhamento=S",
             R"({"registros":[{"fmp_financeiro_conta_idpk2":"202","fmp_pix_tipo":"I","fmp_valor":1234.5}]})",
             token);
    ASSERT_EQ(created.text("status"), "sucesso") << created.body;
    const std::string hash = created.text("registros[0].fmp_hash");
    ASSERT_GT(hash.size(), 8u);
    // The payload must end with field 63 of length 04 followed by the four CRC digits. The CRC
    // covers everything before those digits, "6304" included.
    EXPECT_EQ(hash.substr(hash.size() - 8, 4), "6304");
    EXPECT_EQ(hash.substr(hash.size() - 4), Crc(hash.substr(0, hash.size() - 4)));

    // The whole payload, CRC field included, must split into whole fields at the top level.
    auto top = Fields(hash);
    EXPECT_EQ(top["00"], "01");
    EXPECT_EQ(top["01"], "12");
    auto account = Fields(top["26"]);
    EXPECT_EQ(account["00"], "br.gov.bcb.pix");
    EXPECT_FALSE(account["25"].empty());
    EXPECT_EQ(top["52"], "0000");
    EXPECT_EQ(top["53"], "986");
    // The request's 1234.5 must come back with exactly two decimals.
    EXPECT_EQ(top["54"], "1234.50");
    EXPECT_EQ(top["58"], "BR");
    EXPECT_EQ(top["59"], "Mercado Mendes");
    EXPECT_EQ(top["60"], "Sao Paulo") << "accents folded to ASCII";
    auto additional = Fields(top["62"]);
    // Subfield 05 of field 62 must be present and at most 25 characters long.
    EXPECT_FALSE(additional["05"].empty());
    EXPECT_LE(additional["05"].size(), 25u);

    const std::string id = std::to_string(created.integer("registros[0].fmp_idpk"));
    // Both links are built from the server's base URL and the new record's identifier. The share
    // link was asked for with gerar_link_compartilhamento=S.
    EXPECT_EQ(created.text("registros[0].fmp_link_qrcode"), server_->baseUrl() + "/qrcode/" + id + ".png");
    EXPECT_EQ(created.text("registros[0].fmp_link_compartilhamento"), server_->baseUrl() + "/cobranca/" + id);
    EXPECT_EQ(created.text("registros[0].fmp_pix_tipo"), "I");
    EXPECT_FALSE(created.text("registros[0].fmp_chave").empty());
}

TEST_F(PixTest, LifeCycleCreatePayRead) {
    const std::string token = login();
    const int id = createCharge(token);
    const std::string one = std::string(kPix) + "/" + std::to_string(id) + "?empresa_idpk=2&filial_idpk=0";

    Reply waiting = get(one, token);
    ASSERT_EQ(waiting.text("status"), "sucesso") << waiting.body;
    EXPECT_EQ(waiting.text("registros[0].fmp_status"), "Aguardando");
    EXPECT_EQ(waiting.integer("registros[0].fmp_idpk"), id);
    // createCharge sends 12.50 and this description by default, and the value is read back as text
    // with two decimals.
    EXPECT_EQ(waiting.text("registros[0].fmp_valor"), "12.50");
    EXPECT_EQ(waiting.text("registros[0].fmp_descricao"), "Pão de queijo");
    EXPECT_EQ(waiting.integer("registros[0].fmp_financeiro_conta_idpk"), 202);

    // A payer of our own for some members; the rest is generated.
    Reply paid = post("/sandbox/pay/" + std::to_string(id), R"({"fmp_pagador_nome":"Maria da Silva"})");
    ASSERT_EQ(paid.text("status"), "sucesso") << paid.body;

    Reply read = get(one, token);
    EXPECT_EQ(read.text("registros[0].fmp_status"), "Liquidado");
    EXPECT_EQ(read.text("registros[0].pagamento.fmp_pagador_nome"), "Maria da Silva");
    EXPECT_EQ(read.text("registros[0].pagamento.fmp_pagador_documento").size(), 11u);
    for (const char* key : {"fmp_pagador_banco", "fmp_pagador_agencia", "fmp_pagador_conta",
                            "fmp_pagador_conta_tipo", "fmp_pagamento_transacao_id"}) {
        EXPECT_FALSE(read.text(std::string("registros[0].pagamento.") + key).empty()) << key;
    }
    EXPECT_TRUE(ParseDateTimeBr(read.text("registros[0].pagamento.fmp_pagamento_data")));
    // 12.5 is exact in binary floating point, so the equality needs no tolerance.
    EXPECT_EQ(JsonGetFloat(&read.json, "registros[0].pagamento.fmp_cobranca_valor_recebido"), 12.5);

    // Paying twice is refused; a refund turns it to "Devolvido".
    EXPECT_EQ(post("/sandbox/pay/" + std::to_string(id), "").status, 400);
    // The refund goes through the platform route with the token, unlike the payment, which used
    // the sandbox route.
    ASSERT_EQ(
        post("/api/v1/FinanceiroMovimento/EstornarPix/" + std::to_string(id) + "?empresa_idpk=2", "", token)
            .text("status"),
        "sucesso");
    EXPECT_EQ(get(one, token).text("registros[0].fmp_status"), "Devolvido");
}

TEST_F(PixTest, RefusesBadChargesWithAnErrorEnvelope) {
    const std::string token = login();
    const std::string company2 = std::string(kPix) + "?empresa_idpk=2";
    // The cases are a zero, negative, missing, textual, overflowing and sub-cent value, an unknown
    // account, an account of another company, a company the user has no link to, no company at
    // all, an empty record list and a body that is not JSON. Each must get 400 with an error
    // envelope.
    struct Case {
        std::string target;
        std::string body;
    } cases[] = {
        {company2, R"({"registros":[{"fmp_financeiro_conta_idpk2":"202","fmp_valor":0}]})"},
        {company2, R"({"registros":[{"fmp_financeiro_conta_idpk2":"202","fmp_valor":-5}]})"},
        {company2, R"({"registros":[{"fmp_financeiro_conta_idpk2":"202"}]})"},
        {company2, R"({"registros":[{"fmp_financeiro_conta_idpk2":"202","fmp_valor":"dez"}]})"},
        {company2, R"({"registros":[{"fmp_financeiro_conta_idpk2":"202","fmp_valor":1e300}]})"},
        {company2, R"({"registros":[{"fmp_financeiro_conta_idpk2":"202","fmp_valor":0.004}]})"},
        {company2, R"({"registros":[{"fmp_financeiro_conta_idpk2":"999","fmp_valor":10}]})"},
        {company2,
         R"({"registros":[{"fmp_financeiro_conta_idpk2":"101","fmp_valor":10}]})"},        // other company
        {std::string(kPix) + "?empresa_idpk=1", R"({"registros":[{"fmp_valor":10}]})"},    // not linked
        {kPix, R"({"registros":[{"fmp_financeiro_conta_idpk2":"202","fmp_valor":10}]})"},  // no company
        {company2, R"({"registros":[]})"},
        {company2, "not json"},
    };
    for (const Case& c : cases) {
        Reply reply = post(c.target, c.body, token);
        EXPECT_EQ(reply.status, 400) << c.target << " " << c.body;
        EXPECT_EQ(reply.text("status"), "erro") << c.body;
        EXPECT_FALSE(reply.text("mensagem").empty()) << c.body;
    }
    // Nothing was created by the refused requests.
    Reply list = get(std::string(kPix) + "?empresa_idpk=2&total_registros=S", token);
    // 40 is the count the listing test also reads from a freshly started sandbox, so any accepted
    // case above would have raised it.
    EXPECT_EQ(list.integer("total_registros"), 40);
    EXPECT_EQ(post(company2, R"({"registros":[{"fmp_valor":10}]})").status, 401) << "creation needs a token";
}

TEST_F(PixTest, CancelRemovesAWaitingChargeButNotAPaidOne) {
    const std::string token = login();
    const int waiting = createCharge(token);
    const int paid = createCharge(token);
    // pay on the server object settles the charge directly, without an HTTP request.
    ASSERT_TRUE(server_->pay(paid));

    Reply cancelled =
        del("/api/v1/FinanceiroMovimento/Pix/" + std::to_string(waiting) + "?empresa_idpk=2", token);
    EXPECT_EQ(cancelled.status, 200);
    EXPECT_EQ(cancelled.text("status"), "sucesso");
    // The identifier must come back as a JSON string, not a number.
    EXPECT_TRUE(cancelled.json.find("fmp_idpk")->isString());
    EXPECT_EQ(cancelled.text("fmp_idpk"), std::to_string(waiting));
    Reply gone = get(std::string(kPix) + "/" + std::to_string(waiting) + "?empresa_idpk=2", token);
    EXPECT_EQ(gone.text("status"), "sucesso");
    // Reading a cancelled charge is not an error. It answers success with an empty list, and the
    // charge's QR image is gone too.
    EXPECT_EQ(gone.json.find("registros")->size(), 0u);
    EXPECT_EQ(get("/qrcode/" + std::to_string(waiting) + ".png").status, 404);

    Reply refused = del("/api/v1/FinanceiroMovimento/Pix/" + std::to_string(paid) + "?empresa_idpk=2", token);
    EXPECT_EQ(refused.text("status"), "erro");
    EXPECT_EQ(refused.text("mensagem"), "Não é possível cancelar uma cobrança liquidada.");
    EXPECT_EQ(get(std::string(kPix) + "/" + std::to_string(paid) + "?empresa_idpk=2", token)
                  .text("registros[0].fmp_status"),
              "Liquidado");
    // A charge of another company is not reachable through this one.
    EXPECT_EQ(del("/api/v1/FinanceiroMovimento/Pix/5041?empresa_idpk=2", token).text("status"), "erro");
}

TEST_F(PixTest, ListPagesNewestFirstWithTheTotal) {
    const std::string token = login();
    // The same listing runs twice, with the space in orderby encoded once as %20 and once as +.
    // Both must sort newest first.
    for (const char* order : {"fmp_data%20desc", "fmp_data+desc"}) {
        std::vector<DateTime> dates;
        int total = -1;
        // Pages of 20 starting at 0, 20 and 40 give 60 slots. With 40 records the first two pages
        // fill and the third comes back empty, so dates collects exactly 40.
        for (int first = 0; first < 60; first += 20) {
            Reply page = get(std::string(kPix) +
                                 "?empresa_idpk=2&filial_idpk=0&registro_inicial=" + std::to_string(first) +
                                 "&qtde_registros=20&total_registros=S&orderby=" + order,
                             token);
            ASSERT_EQ(page.text("status"), "sucesso") << page.body;
            total = page.integer("total_registros");
            for (const json::Value& record : page.json.find("registros")->items()) {
                EXPECT_EQ(JsonGetInteger(&record, "fmp_empresa_idpk"), 2);
                auto date = ParseDateTimeBr(JsonGetString(&record, "fmp_data"));
                ASSERT_TRUE(date);
                dates.push_back(*date);
            }
        }
        EXPECT_EQ(total, 40) << order;
        ASSERT_EQ(dates.size(), 40u) << order;
        // The reversed sequence being ascending means the listed dates never increase, though
        // equal dates are allowed.
        EXPECT_TRUE(std::is_sorted(dates.rbegin(), dates.rend())) << order;
    }
    // Filters by account and user; without total_registros=S the member is absent.
    Reply filtered =
        get(std::string(kPix) + "?empresa_idpk=2&financeiro_conta_idpk=202&usuario_idpk=3&qtde_registros=100",
            token);
    EXPECT_EQ(filtered.json.find("total_registros"), nullptr);
    for (const json::Value& record : filtered.json.find("registros")->items()) {
        EXPECT_EQ(JsonGetInteger(&record, "fmp_financeiro_conta_idpk"), 202);
        EXPECT_EQ(JsonGetInteger(&record, "fmp_usuario_idpk"), 3);
    }
}

TEST_F(PixTest, ReceiptIsAPdfOnlyForPaidCharges) {
    const std::string token = login();
    const int id = createCharge(token);
    const std::string target =
        "/api/v1/FinanceiroMovimento/PixPagamentoGerarPDF/" + std::to_string(id) + "?empresa_idpk=2";
    // A charge still waiting for payment has no receipt.
    EXPECT_EQ(get(target, token).text("status"), "erro");

    sandbox::SandboxServer& server = *server_;
    json::Value payer = json::Value::Object();
    payer.add("fmp_pagador_nome", "João Conceição");
    // The payer name is passed as a JSON object so that the receipt text can be searched for it
    // below.
    ASSERT_TRUE(server.pay(id, &payer));
    Reply receipt = get(target, token);
    ASSERT_EQ(receipt.text("status"), "sucesso") << receipt.body;
    // The receipt comes inline: link_url is empty and the file travels as base64 in file_base64.
    EXPECT_EQ(receipt.text("link_url"), "");
    EXPECT_EQ(receipt.text("file_name").substr(receipt.text("file_name").size() - 4), ".pdf");
    auto pdf = DecodeBase64Bytes(receipt.text("file_base64"));
    ASSERT_TRUE(pdf);
    // A PDF starts with %PDF- and carries %%EOF near its end. Only these two markers are checked
    // without external tools.
    EXPECT_EQ(pdf->substr(0, 5), "%PDF-");
    EXPECT_NE(pdf->find("%%EOF"), std::string::npos);

    // The text checks need pdftotext. When it is missing the test is skipped here, after the
    // structural PDF checks have already run.
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    TempDir dir;
    WriteBinaryFile(dir / "r.pdf", *pdf);
    const std::string command =
        "pdftotext '" + (dir / "r.pdf").string() + "' '" + (dir / "r.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string text = ReadTextFile(dir / "r.txt");
    EXPECT_NE(text.find("João Conceição"), std::string::npos) << text;
    // The amount must appear in Brazilian form, with a comma as the decimal separator.
    EXPECT_NE(text.find("R$ 12,50"), std::string::npos) << text;
}

TEST_F(PixTest, QrImageDecodesToTheCopyAndPasteKey) {
    const std::string token = login();
    const int id = createCharge(token);
    Reply png = get("/qrcode/" + std::to_string(id) + ".png");
    ASSERT_EQ(png.status, 200);
    EXPECT_EQ(png.contentType, "image/png");
    // A PNG file starts with one non-ASCII byte followed by the letters PNG, hence the offset of
    // one.
    EXPECT_EQ(png.body.substr(1, 3), "PNG");
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "zbarimg is not installed";
    }
    TempDir dir;
    WriteBinaryFile(dir / "qr.png", png.body);
    const std::string command = "zbarimg --raw -q '" + (dir / "qr.png").string() + "' 2>/dev/null";
    // zbarimg prints the decoded content on its standard output, which is read here through a pipe
    // in pieces of up to 512 bytes.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string decoded;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        decoded += buffer;
    }
    pclose(pipe);
    // Trailing line breaks are dropped before the comparison with the stored payload.
    while (!decoded.empty() && (decoded.back() == '\n' || decoded.back() == '\r')) {
        decoded.pop_back();
    }
    const std::string hash = get(std::string(kPix) + "/" + std::to_string(id) + "?empresa_idpk=2", token)
                                 .text("registros[0].fmp_hash");
    // The image must encode exactly the copy-and-paste payload stored as fmp_hash.
    EXPECT_EQ(decoded, hash);
}

class AutopayTest : public SandboxTest {
  protected:
    sandbox::Options options() const override {
        sandbox::Options o;
        // Zero seconds lets the sandbox pay a charge as soon as it is created, as the test name
        // says.
        o.autopaySeconds = 0;
        return o;
    }
};

TEST_F(AutopayTest, PaysNewChargesAtOnce) {
    const std::string token = login();
    const int id = createCharge(token);
    // The charge is already settled on the first read, with no pay call made.
    EXPECT_EQ(get(std::string(kPix) + "/" + std::to_string(id) + "?empresa_idpk=2", token)
                  .text("registros[0].fmp_status"),
              "Liquidado");
}

}  // namespace
}  // namespace quenbal::test
