// The till's file protocol: how the configuration arrives, what the window reads from it, the
// return file's exact bytes and the command file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "client/response/financeiro_movimento_pix_instantaneo_get.h"
#include "common/base64.h"
#include "common/json_helpers.h"
#include "pos/pdv_protocol.h"
#include "tests/pos/pos_fixture.h"
#include "tests/support/temp_dir.h"

namespace quenbal::pos {
namespace {

namespace fs = std::filesystem;
using test::FileText;

// Binary and trunc write the bytes exactly as given, with no newline translation and nothing left
// from an earlier content, so raw encodings can be planted.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The return file is compact JSON in UTF-8, escapes the solidus as well, and ends in CR LF.
TEST(ReturnFile, ErrorOutcomeIsCompactUtf8WithItsEscapesAndEndsInCrLf) {
    EXPECT_EQ(EncodeReturnFile(ErrorReturn(msg::kCobrancaCancelada)),
              "{\"status\":\"erro\",\"mensagem\":\"Cobrança cancelada.\"}\r\n");
    // Quotation mark, backslash, solidus and the five named controls have their short escapes;
    // any other control stays valid JSON.
    EXPECT_EQ(EncodeReturnFile(ErrorReturn("a\"b\\c/d\be\tf\ng\fh\ri\x01j ção")),
              "{\"status\":\"erro\",\"mensagem\":\"a\\\"b\\\\c\\/d\\be\\tf\\ng\\fh\\ri\\u0001j ção\"}\r\n");
    // Line breaks inside the message leave as the two-character escapes, and every slash of the
    // URL becomes \/.
    EXPECT_EQ(EncodeReturnFile(ErrorReturn(QrCodeDownloadError("http://127.0.0.1:9/qrcode/7.png"))),
              "{\"status\":\"erro\",\"mensagem\":\"Desculpe, não foi possível baixar o qrCode do pix gerado."
              "\\r\\n\\r\\nURL: http:\\/\\/127.0.0.1:9\\/qrcode\\/7.png\"}\r\n");
}

// The written members follow a fixed order that differs from the input's, and fmp_valor from the
// record is not among them.
TEST(ReturnFile, PaidOutcomeKeepsTheMemberOrderAndWritesBothNumbersAsNumbers) {
    // The identifier arrives as text and the amount with two decimals: both leave as JSON numbers.
    const auto record =
        talvenor::response::financeiroMovimentoPixInstantaneo::get::TRegistros::CreateWithJsonString(
            R"({"fmp_idpk":"77","fmp_status":"Liquidado","fmp_valor":1234.5,"pagamento":{
            "fmp_pagamento_transacao_id":"E123","fmp_cobranca_valor_recebido":1234.50,
            "fmp_pagador_conta_tipo":"Corrente","fmp_pagador_documento":"12345678909",
            "fmp_pagador_agencia":"0001","fmp_pagamento_data":"05/03/2024 10:11:12",
            "fmp_pagador_conta":"99-1","fmp_pagador_banco":"Banco do Brasil","fmp_pagador_nome":"José D'Ávila"}})");
    EXPECT_EQ(EncodeReturnFile(PaidReturn(record)),
              "{\"status\":\"sucesso\",\"pix\":{\"fmp_idpk\":77,\"fmp_status\":\"Liquidado\","
              "\"fmp_pagador_nome\":\"José D'Ávila\",\"fmp_pagador_banco\":\"Banco do Brasil\","
              "\"fmp_pagador_conta\":\"99-1\",\"fmp_pagamento_data\":\"05\\/03\\/2024 10:11:12\","
              "\"fmp_pagador_agencia\":\"0001\",\"fmp_pagador_documento\":\"12345678909\","
              "\"fmp_pagador_conta_tipo\":\"Corrente\",\"fmp_cobranca_valor_recebido\":1234.5,"
              "\"fmp_pagamento_transacao_id\":\"E123\"}}\r\n");
}

TEST(ReturnFile, WritingCreatesTheFolderAndReplacesAnOldFileWhole) {
    ::quenbal::test::TempDir dir;
    // Two levels of folders that do not exist yet must be created by the writer.
    const fs::path file = dir / "a" / "b" / "LojaReturn.json";
    ASSERT_TRUE(WriteReturnFile(file, ErrorReturn("primeira")));
    // The second message is shorter than the first, so a write in place would leave the tail of
    // "primeira" behind; the exact text shows the file was replaced whole.
    ASSERT_TRUE(WriteReturnFile(file, ErrorReturn("x")));
    EXPECT_EQ(FileText(file), "{\"status\":\"erro\",\"mensagem\":\"x\"}\r\n");
    // No temporary file is left next to the result after a successful write.
    EXPECT_FALSE(fs::exists(dir / "a" / "b" / "LojaReturn.json.tmp"));
    // A folder that cannot be made is reported, not thrown.
    WriteBytes(dir / "arquivo", "x");
    std::string error;
    // A regular file stands where a folder is needed, so creating the folder fails; the call
    // returns false and fills the error text.
    EXPECT_FALSE(WriteReturnFile(dir / "arquivo" / "QuenbalReturn.json", ErrorReturn("y"), &error));
    EXPECT_FALSE(error.empty());
}

// The return file is replaced rather than followed when it is a link: the link's target stays
// unchanged and the result is a regular file with mode 0600.
TEST(ReturnFile, IsOwnerOnlyAndNeverWrittenThroughASymbolicLink) {
    ::quenbal::test::TempDir dir;
    const fs::path troca = dir / "troca";
    const fs::path file = troca / "QuenbalReturn.json";
    const fs::path victim = dir / "alheio.txt";
    WriteBytes(victim, "intocado");
    fs::create_directories(troca);
    // Links at the return file's name and at the fixed temporary name an older writer used.
    fs::create_symlink(victim, file);
    // This link survives the write, which is why it appears in the folder listing below.
    fs::create_symlink(victim, troca / "QuenbalReturn.json.tmp");
    ASSERT_TRUE(WriteReturnFile(file, ErrorReturn("x")));
    EXPECT_EQ(FileText(victim), "intocado");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(FileText(file), "{\"status\":\"erro\",\"mensagem\":\"x\"}\r\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Nothing else is left in the folder but the old link.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(troca)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"QuenbalReturn.json", "QuenbalReturn.json.tmp"}));
    // A folder the writer creates is the owner's alone.
    const fs::path nova = dir / "nova" / "QuenbalReturn.json";
    // A folder the writer has to create gets mode 0700.
    ASSERT_TRUE(WriteReturnFile(nova, ErrorReturn("y")));
    EXPECT_EQ(fs::status(nova.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(ReturnFile, NameAndFolderFollowTheBrandAndTheCallbackPath) {
    // The name is the brand followed by "Return.json", and an empty brand falls back to Quenbal.
    EXPECT_EQ(ReturnFileName("Loja"), "LojaReturn.json");
    EXPECT_EQ(ReturnFileName(""), "QuenbalReturn.json");
    // The platform's name never chooses a folder.
    const std::pair<const char*, const char*> names[] = {
        {"../../escaped/Quenbal", "QuenbalReturn.json"},
        {"/etc/Loja", "LojaReturn.json"},
        {"..\\Loja", "LojaReturn.json"},
        {"..", "QuenbalReturn.json"},
        {"escaped/", "QuenbalReturn.json"},
        {"Loja Azul", "Loja AzulReturn.json"},
    };
    // Only the last path component of the name counts, with either separator; ".." or an empty
    // last component, as in "escaped/", falls back to Quenbal.
    for (const auto& [nome, file] : names) {
        EXPECT_EQ(ReturnFileName(nome), file) << nome;
        // The folder always comes from the first argument, whatever path the name carries.
        EXPECT_EQ(ReturnFilePath("/pdv/troca/", "/opt", nome), fs::path("/pdv/troca") / file) << nome;
    }
    // FolderPart keeps the trailing separator, gives an empty string when there is none, and
    // leaves the root as it is.
    EXPECT_EQ(FolderPart("/pdv/troca/retorno.json"), "/pdv/troca/");
    EXPECT_EQ(FolderPart("retorno.json"), "");
    EXPECT_EQ(FolderPart("/"), "/");
    EXPECT_EQ(ReturnFilePath("/pdv/troca/", "/opt/quenbal", "Loja"), fs::path("/pdv/troca/LojaReturn.json"));
    // No folder in callbackFilePath: the program's own folder.
    EXPECT_EQ(ReturnFilePath("", "/opt/quenbal", "Quenbal"), fs::path("/opt/quenbal/QuenbalReturn.json"));
    // With no folder the exchange file is a bare name, relative to the working directory.
    EXPECT_EQ(ExchangeFile("", kCommandFileName), fs::path("paramsPix.txt"));
}

TEST(Configuration, ArgumentIsAFileInAnyOfTheTillsEncodingsOrBase64Text) {
    ::quenbal::test::TempDir dir;
    const std::string json = R"({"login":{"email":"ana@x"},"charge":{"description":"Pão"}})";
    WriteBytes(dir / "utf8.json", json);
    // A UTF-8 byte order mark is dropped before the text is returned.
    WriteBytes(dir / "bom.json", "\xEF\xBB\xBF" + json);
    // A single byte above 0x7F that is not valid UTF-8 is read as Latin-1 and comes back as UTF-8.
    WriteBytes(dir / "ansi.json", "{\"charge\":{\"description\":\"P\xE3o\"}}");
    // The explicit length keeps the embedded zero bytes: FF FE followed by "{}" in UTF-16LE.
    WriteBytes(dir / "utf16.json", std::string("\xFF\xFE{\0}\0", 6));
    fs::create_directories(dir / "pasta");
    struct Case {
        std::string argument;
        std::string text;
    };
    // Surrounding blanks and line ends are trimmed before the argument is tried as a path and then
    // as Base64; anything that is neither gives an empty string.
    const Case cases[] = {
        {(dir / "utf8.json").string(), json},
        {"  " + (dir / "bom.json").string() + " \r\n", json},
        {(dir / "ansi.json").string(), "{\"charge\":{\"description\":\"Pão\"}}"},
        {(dir / "utf16.json").string(), "{}"},
        {EncodeBase64Bytes(json), json},
        {" " + EncodeBase64(json) + "\n", json},   // in lines, surrounded by blanks
        {(dir / "nao-existe.json").string(), ""},  // neither a file nor Base64
        {(dir / "pasta").string(), ""},            // a folder is not a configuration file
        {"não é base64!", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfigurationTextFromArgument(c.argument), c.text) << c.argument;
    }
}

TEST(Configuration, StandardInputIsReadAsAFileIs) {
    std::istringstream utf8("\xEF\xBB\xBF{\"charge\":{\"description\":\"P\xC3\xA3o\"}}");
    EXPECT_EQ(ConfigurationTextFromStream(utf8), "{\"charge\":{\"description\":\"Pão\"}}");
    std::istringstream latin1(std::string("{\"d\":\"P\xE3o\"}"));
    EXPECT_EQ(ConfigurationTextFromStream(latin1), "{\"d\":\"Pão\"}");
    // One byte over the limit is enough to make the whole stream be rejected as empty.
    std::istringstream grande(std::string(kMaxConfigurationBytes + 1, ' '));
    EXPECT_EQ(ConfigurationTextFromStream(grande), "");
}

TEST(Configuration, AFileWithAPasswordOthersCanReadIsWarnedAbout) {
    ::quenbal::test::TempDir dir;
    const fs::path file = dir / "pdv.json";
    struct Case {
        const char* text;
        fs::perms mode;
        bool warned;
    };
    // A warning is given only for a password that is not blank in a file that group or others can
    // read, so 0640 counts as well as 0644; a password of spaces counts as none.
    const Case cases[] = {
        {R"({"login":{"password":"segredo"}})", static_cast<fs::perms>(0644), true},
        {R"({"login":{"password":"segredo"}})", static_cast<fs::perms>(0640), true},
        {R"({"login":{"password":"segredo"}})", static_cast<fs::perms>(0600), false},
        {R"({"login":{"password":"  "}})", static_cast<fs::perms>(0644), false},
        {R"({"login":{"email":"a@x"}})", static_cast<fs::perms>(0644), false},
    };
    for (const Case& c : cases) {
        WriteBytes(file, c.text);
        fs::permissions(file, c.mode);
        // The warning names the file but must never contain the password itself.
        const std::string warning = ReadableConfigurationWarning(file, c.text);
        EXPECT_EQ(!warning.empty(), c.warned) << c.text;
        EXPECT_EQ(warning.find("segredo"), std::string::npos);
        if (c.warned) {
            EXPECT_NE(warning.find(file.string()), std::string::npos) << warning;
        }
    }
}

TEST(Configuration, TheHandOverToAnUpdatedRunIsPrivateAndReadOnce) {
    ::quenbal::test::TempDir dir;
    const std::string text = R"({"login":{"password":"segredo"}})";
    // The hand-over file is created in the given folder with mode 0600.
    const fs::path file = WriteHandoverFile(dir.path(), text);
    EXPECT_EQ(file.parent_path(), dir.path());
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(TakeHandoverFile(file), text);
    EXPECT_FALSE(fs::exists(file)) << "deleted once read";
    // Once the file is deleted, a second take finds nothing and returns an empty optional.
    EXPECT_FALSE(TakeHandoverFile(file));

    // Anything but a private file of this user is left alone.
    WriteBytes(dir / "aberto.json", text);
    fs::permissions(dir / "aberto.json", static_cast<fs::perms>(0644));
    // A file that others can read is refused and left on disk.
    EXPECT_FALSE(TakeHandoverFile(dir / "aberto.json"));
    EXPECT_TRUE(fs::exists(dir / "aberto.json"));
    const fs::path other = WriteHandoverFile(dir.path(), text);
    fs::create_symlink(other, dir / "link.json");
    // A link to a private file is refused too, and its target is not deleted.
    EXPECT_FALSE(TakeHandoverFile(dir / "link.json"));
    EXPECT_TRUE(fs::exists(other));
}

TEST(Configuration, AnOversizedFileIsNotRead) {
    ::quenbal::test::TempDir dir;
    WriteBytes(dir / "grande.json", std::string(kMaxConfigurationBytes + 1, ' '));
    EXPECT_EQ(ConfigurationTextFromArgument((dir / "grande.json").string()), "");
}

TEST(Configuration, MembersAreReadAsTheWindowNeedsThem) {
    struct Case {
        const char* json;
        std::string email;
        std::string password;
        Centavos amount;  // 0: refused
        bool visible;
    };
    // The email is used when it is not empty and the user otherwise. The password is kept
    // untrimmed. Only a boolean false or the text "false" in any case hides the form, so "no"
    // leaves it visible. Values that are not strings are turned into their JSON text, and a
    // top-level array gives every default.
    const Case cases[] = {
        {R"({"login":{"email":"a@x","user":"u@x","password":" s "}})", "a@x", " s ", 0, true},
        {R"({"login":{"email":"","user":"u@x","password":"s"}})", "u@x", "s", 0, true},
        {R"({"login":{"user":"u@x"},"formVisible":false})", "u@x", "", 0, false},
        {R"({"formVisible":"FaLsE","charge":{"amountValue":1234.5}})", "", "", 123450, false},
        {R"({"formVisible":"no","charge":{"amountValue":"1234.5"}})", "", "", 123450, true},
        {R"({"formVisible":true,"charge":{"amountValue":" 12,50 "}})", "", "", 1250, true},
        {R"({"charge":{"amountValue":"1.234,50"}})", "", "", 0, true},  // unreadable either way
        {R"({"charge":{"amountValue":true}})", "", "", 0, true},
        {R"({"charge":{"amountValue":1e300}})", "", "", 0, true},
        {R"({"charge":{"amountValue":7}, "login":{"email":12,"password":true}})", "12", "true", 700, true},
        {R"([1,2])", "", "", 0, true},
    };
    for (const Case& c : cases) {
        const json::Value config = json::Parse(c.json).value();
        EXPECT_EQ(LoginEmail(config), c.email) << c.json;
        EXPECT_EQ(LoginPassword(config), c.password) << c.json;
        EXPECT_EQ(AmountValue(config).centavos, c.amount) << c.json;
        // valido is true exactly when the amount read is above zero.
        EXPECT_EQ(AmountValue(config).valido(), c.amount > 0) << c.json;
        EXPECT_EQ(FormVisible(config), c.visible) << c.json;
    }
}

TEST(Configuration, TheTillsAmountIsChargedExactlyOrRefusedWithAReason) {
    struct Case {
        const char* amount;  // the JSON value of charge.amountValue
        Centavos centavos;   // 0: refused
        const char* mensagem;
    };
    // Amounts become whole centavos, e.g. 1e3 gives 1000.00 and so 100000. Amounts with a third
    // decimal such as 1.005 or 2.675 are refused with their own message instead of being rounded
    // to a cent. 999999999.99 is the largest accepted amount, and one billion is over the limit.
    const Case cases[] = {
        {"12.5", 1250, ""},
        {"12.50", 1250, ""},
        {"0.01", 1, ""},
        {"1e3", 100000, ""},
        {"999999999.99", 99999999999, ""},
        {R"("12,50")", 1250, ""},
        {"1.005", 0, msg::kValorMaisDeDuasCasas},
        {"10.005", 0, msg::kValorMaisDeDuasCasas},
        {"2.675", 0, msg::kValorMaisDeDuasCasas},
        {"0", 0, msg::kValorNaoPositivo},
        {"-1", 0, msg::kValorNaoPositivo},
        {"1000000000", 0, msg::kValorAcimaDoLimite},
        {R"("doze")", 0, msg::kValorNaoNumero},
        {"null", 0, msg::kValorNaoNumero},
    };
    for (const Case& c : cases) {
        // The case text is spliced in as written, so each one is the raw JSON token of
        // amountValue.
        const json::Value config =
            json::Parse(std::string(R"({"charge":{"amountValue":)") + c.amount + "}}").value();
        const TValorLido valor = AmountValue(config);
        EXPECT_EQ(valor.centavos, c.centavos) << c.amount;
        EXPECT_EQ(AmountRefusal(valor), c.mensagem) << c.amount;
    }
}

TEST(CommandFile, IsTrimmedDecodedAndAlwaysDeleted) {
    ::quenbal::test::TempDir dir;
    const fs::path file = dir / kCommandFileName;
    // No file gives an empty optional, not an empty command.
    EXPECT_FALSE(TakeCommand(file));

    // Blanks and CR LF around the code are trimmed, and the file is deleted once it is read.
    WriteBytes(file, " 2 \r\n");
    EXPECT_EQ(TakeCommand(file), "2");
    EXPECT_FALSE(fs::exists(file));

    // The four bytes are a UTF-16LE byte order mark followed by "3" and its zero byte.
    WriteBytes(file, std::string("\xFF\xFE"
                                 "3\0",
                                 4));
    EXPECT_EQ(TakeCommand(file), "3");

    // A huge binary file: only its start is read, and it goes like any other.
    std::string junk(4 * 1024 * 1024, '\0');
    // Each byte depends on its position, which makes the content varied binary rather than text.
    for (std::size_t i = 0; i < junk.size(); ++i) {
        junk[i] = static_cast<char>(i * 131);
    }
    WriteBytes(file, junk);
    const auto code = TakeCommand(file);
    ASSERT_TRUE(code);
    // The junk must never be read as "1", the code the window treats as a cancellation.
    EXPECT_NE(*code, "1");
    EXPECT_FALSE(fs::exists(file));

    // A folder of that name is no command.
    fs::create_directories(file / "dentro");
    // A folder at the command file's name gives no command.
    EXPECT_FALSE(TakeCommand(file));
}

}  // namespace
}  // namespace quenbal::pos
