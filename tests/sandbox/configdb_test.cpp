// The configuration database documents and the image bucket.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/base64.h"
#include "common/device.h"
#include "common/digest.h"
#include "common/json_helpers.h"
#include "tests/sandbox/sandbox_fixture.h"
#include "tests/support/temp_dir.h"

namespace quenbal::test {
namespace {

// Drives the sandbox's configuration routes over HTTP through the SandboxTest fixture. It covers
// the base64 SQLite database served as a JSON string and the upgrade statements that build its
// tables. It also covers the per-version update records and the files published with them, the
// image bucket, and the white-label app and system records. Paths under the configuration node use
// the upper-cased product name. server_->reset() shows that published state does not outlive a
// reset.
class ConfigDbTest : public SandboxTest {
  protected:
    std::string node() const { return "/Aplicativo/" + ToUpper(GetProductName()) + "/"; }
    static std::string ToUpper(std::string text) {
        for (char& c : text) {
            // The cast to unsigned char keeps bytes above 127 from reaching std::toupper as
            // negative values, which it does not accept.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return text;
    }
};

// The initial record builds a database and the upgrade statements give it every table the
// program reads and writes, with exactly its columns and the identifier as primary key.
TEST_F(ConfigDbTest, InitialRecordAndUpgradeBuildTheLocalSchema) {
    Reply initial = get(node() + "database_inicialize/" + PlatformName() + ".json");
    ASSERT_EQ(initial.status, 200);
    ASSERT_TRUE(initial.json.isString()) << initial.body.substr(0, 80);
    ASSERT_EQ(initial.body.front(), '"');
    ASSERT_EQ(initial.body.back(), '"') << "the client strips exactly the first and last character";
    // Drops the two quotes and decodes the rest, so a body of n characters yields n - 2 characters
    // of base64.
    auto bytes = DecodeBase64Bytes(initial.body.substr(1, initial.body.size() - 2));
    ASSERT_TRUE(bytes);
    // 100 bytes is the size of the SQLite file header, so anything shorter cannot be a database.
    ASSERT_GE(bytes->size(), 100u);
    // The length 16 keeps the header's closing NUL, which converting from a plain C string would
    // cut off.
    EXPECT_EQ(bytes->substr(0, 16), std::string("SQLite format 3\0", 16));

    TempDir dir;
    const std::string file = (dir / "database.s3db").string();
    WriteBinaryFile(file, *bytes);
    // OPEN_READWRITE without OPEN_CREATE fails if the written file is missing, rather than opening
    // a new empty database.
    SQLite::Database db(file, SQLite::OPEN_READWRITE);
    {
        SQLite::Statement version(db, "select tve_database_version, tve_data from tbl_versao");
        ASSERT_TRUE(version.executeStep());
        EXPECT_EQ(version.getColumn(0).getInt(), 0);
        EXPECT_EQ(version.getColumn(1).getString(), "");
        EXPECT_FALSE(version.executeStep()) << "exactly one row";
    }

    Reply upgrade = get(node() + "database_version/" + PlatformName() + ".json");
    ASSERT_TRUE(upgrade.json.isObject()) << upgrade.body;
    ASSERT_GE(upgrade.json.members().size(), 1u);
    EXPECT_EQ(upgrade.json.members().back().name, std::to_string(AppVersionNumber()))
        << "the last member names the program's version number";
    // Run twice: a second run fails quietly on existing tables, as the client expects.
    for (int round = 0; round < 2; ++round) {
        // Members run in the order members() lists them, so statements of later versions see the
        // tables that earlier ones made.
        for (const json::Member& member : upgrade.json.members()) {
            ASSERT_TRUE(member.value.isArray());
            for (const json::Value& statement : member.value.items()) {
                ASSERT_TRUE(statement.isString());
                // In the first round any error fails the test. In the second, errors are allowed
                // but not required for each statement.
                try {
                    db.exec(statement.text());
                } catch (const SQLite::Exception& e) {
                    EXPECT_EQ(round, 1) << statement.text() << ": " << e.what();
                }
            }
        }
    }

    // std::map visits the tables in name order, which does not matter here. Each column list is
    // compared in declaration order, with the key first.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"usuario",
         {"usu_idpk", "usu_imagem_perfil", "usu_nome", "usu_email", "usu_senha", "login_automatico",
          "caminho_imagem_local"}},
        {"usuario_empresa",
         {"use_idpk", "use_usuario_idpk", "use_empresa_idpk", "use_filial_idpk", "use_status",
          "use_acessocompleto", "use_usuario_tipo_idpk", "padrao"}},
        {"empresa",
         {"emp_idpk", "emp_sistema_idpk", "emp_nome_razaosocial", "emp_nome_fantasia", "emp_cnpj_cpf",
          "emp_logotipo_foto"}},
        {"usuario_tipo_permissao",
         {"upp_idpk", "upp_funcionalidade_chave", "upp_usuario_tipo_idpk", "upp_empresa_idpk",
          "upp_filial_idpk", "upp_permissao", "upp_grupo", "upp_descricao"}},
        {"financeiro_conta",
         {"fco_idpk", "fco_empresa_idpk", "fco_filial_idpk", "fco_tipo", "fco_descricao",
          "conta_selecionada"}},
        {"usuario_empresa_push_notification",
         {"uep_idpk", "uep_empresa_idpk", "uep_usuario_empresa_idpk", "uep_aplicativo_idpk", "uep_token"}},
        {"filial", {"fil_idpk"}},
        {"tbl_versao", {"tve_database_version", "tve_data"}},
    };
    for (const auto& [table, columns] : expected) {
        SQLite::Statement info(db, "select name, pk from pragma_table_info(?)");
        info.bind(1, table);
        std::vector<std::string> found;
        std::string key;
        while (info.executeStep()) {
            found.push_back(info.getColumn(0).getString());
            if (info.getColumn(1).getInt() == 1) {
                // Stays empty when the table has no primary key, so the key check below then
                // fails.
                key = found.back();
            }
        }
        EXPECT_EQ(found, columns) << table;
        if (table != "tbl_versao") {
            EXPECT_EQ(key, columns.front()) << table;
        }
    }
    // "replace into" relies on the key: writing the same user twice keeps one row.
    db.exec("replace into usuario (usu_idpk, usu_nome) values (7, 'a')");
    db.exec("replace into usuario (usu_idpk, usu_nome) values (7, 'b')");
    EXPECT_EQ(db.execAndGet("select count(*) from usuario").getInt(), 1);
}

TEST_F(ConfigDbTest, UnknownPathsAnswerNullAndPublishedUpdatesAppear) {
    // One above the program's version, so nothing is published there until the post below.
    const std::string next = std::to_string(AppVersionNumber() + 1);
    // Each of these answers 200 with the JSON literal null rather than 404: the unpublished next
    // version, an unknown name, a parent-directory path, another product's node, and a name
    // without .json.
    for (const std::string& path :
         {node() + PlatformName() + "/" + next + ".json", node() + "nada/aqui.json", node() + "../x.json",
          std::string("/Aplicativo/OUTRO/database_version/LINUX.json"), node() + "database_version/LINUX"}) {
        Reply reply = get(path);
        EXPECT_EQ(reply.status, 200) << path;
        EXPECT_EQ(reply.body, "null") << path;
    }
    // Published without a file, the record is stored as given and read back under the next
    // version's path.
    Reply published =
        post("/sandbox/publish-update",
             R"({"version":)" + next +
                 R"(,"record":{"obrigatoria":"N","url":"http://127.0.0.1/new","data_disponivel":"",)"
                 R"("atualizar_skia":"N","skia_url":""}})");
    ASSERT_EQ(published.text("status"), "sucesso") << published.body;
    Reply record = get(node() + PlatformName() + "/" + next + ".json");
    EXPECT_EQ(record.text("obrigatoria"), "N");
    EXPECT_EQ(record.text("url"), "http://127.0.0.1/new");

    // reset() drops the published record, so the same path answers null again.
    server_->reset();
    EXPECT_EQ(get(node() + PlatformName() + "/" + next + ".json").body, "null");
}

// A published file is served as the update's download, and the record names it and its digest
// unless it names its own.
TEST_F(ConfigDbTest, PublishedUpdateFilesAreServedWithTheirDigest) {
    TempDir dir;
    // The literal is split after "\x7F" because E and F are hex digits that the escape would
    // otherwise swallow. The explicit length 16 (1 + 3 + 1 + 1 + 10 bytes) keeps the embedded NUL.
    const std::string bytes = std::string(
        "\x7F"
        "ELF\0\x01 new build",
        16);
    WriteBinaryFile(dir / "quenbal", bytes);
    // WriteCompact turns the path into a quoted, escaped JSON string that can be spliced into the
    // request body.
    const std::string file = json::WriteCompact(json::Value((dir / "quenbal").string()));
    struct Caso {
        std::string record;
        std::string sha256;
    };
    const std::string own(64, 'a');
    // The first record names no digest, so the SHA-256 of the file is expected. The second
    // record's own 64-character value is kept as is. Both publish version 2001, and the second
    // replaces the first.
    for (const Caso& caso : {Caso{R"({"obrigatoria":"S"})", Sha256Hex(bytes)},
                             Caso{R"({"obrigatoria":"S","sha256":")" + own + R"("})", own}}) {
        SCOPED_TRACE(caso.record);
        Reply published = post("/sandbox/publish-update",
                               R"({"version":2001,"file":)" + file + R"(,"record":)" + caso.record + "}");
        ASSERT_EQ(published.text("status"), "sucesso") << published.body;
        Reply record = get(node() + PlatformName() + "/2001.json");
        EXPECT_EQ(record.text("obrigatoria"), "S");
        EXPECT_EQ(record.text("sha256"), caso.sha256);
        // The download URL is the sandbox base URL, /updates/, the version and the file's base
        // name.
        EXPECT_EQ(record.text("url"), server_->baseUrl() + "/updates/2001/quenbal");
        Reply download = get("/updates/2001/quenbal");
        EXPECT_EQ(download.status, 200);
        EXPECT_EQ(download.body, bytes);
    }
    EXPECT_EQ(get("/updates/2001/outro").status, 404);
    EXPECT_EQ(get("/updates/2002/quenbal").status, 404);
    Reply missing = post("/sandbox/publish-update",
                         R"({"version":2003,"file":"/nao/existe/quenbal","record":{"obrigatoria":"N"}})");
    // A file path that does not exist makes the publish fail with 400.
    EXPECT_EQ(missing.status, 400);
    server_->reset();
    EXPECT_EQ(get("/updates/2001/quenbal").status, 404);
}

TEST_F(ConfigDbTest, ImageBucketServesTheIconsWithTheColourToken) {
    for (const char* name :
         {"ico-money-black.svg", "ico-movimentacoes-black.svg", "ico-selecao-empresa-white.svg",
          "ico-circulo-white.svg", "ico-see-password-black.svg", "ico-not-see-password-black.svg",
          "quenbal-logo.svg"}) {
        Reply image = get(std::string("/images/") + name);
        EXPECT_EQ(image.status, 200) << name;
        EXPECT_EQ(image.contentType, "image/svg+xml") << name;
        EXPECT_NE(image.body.find("<svg"), std::string::npos) << name;
        EXPECT_NE(image.body.find("var(--kit-color-primary)"), std::string::npos) << name;
    }
    // Unknown names and attempts to leave the bucket, whether plain or with percent-encoded dots,
    // all answer 404.
    for (const char* name :
         {"/images/nada.svg", "/images/../sandbox/seed.json", "/images/%2E%2E/sandbox/seed.json"}) {
        EXPECT_EQ(get(name).status, 404) << name;
    }
}

TEST_F(ConfigDbTest, WhiteLabelRecordsPointAtThisSandbox) {
    // The package lookup returns a list, and the single record's apl_sistema_idpk feeds the system
    // request below.
    Reply app = get("/api/v1/Aplicativo/Aplicativo?package=" + GetProgramID());
    ASSERT_EQ(app.text("status"), "sucesso") << app.body;
    ASSERT_EQ(app.json.find("registros")->size(), 1u);
    const std::string system = app.text("registros[0].apl_sistema_idpk");
    // An unknown package still answers with a registros list, just an empty one.
    EXPECT_EQ(get("/api/v1/Aplicativo/Aplicativo?package=com.example.nada").json.find("registros")->size(),
              0u);

    Reply sistema = post("/api/v1/Sistema/Sistema", R"({"sistema_idpk":")" + system + R"("})");
    ASSERT_EQ(sistema.text("status"), "sucesso") << sistema.body;
    EXPECT_EQ(sistema.text("registros[0].sis_nome_sistema"), "Quenbal");
    EXPECT_EQ(sistema.text("registros[0].layout.sic_cor_primaria").size(), 7u);
    const std::string logo = sistema.text("registros[0].sis_logo_svg");
    // rfind at position 0 is a starts-with check: the logo must be an absolute URL into this
    // sandbox's image bucket. Stripping the base URL then leaves the path that get() takes.
    ASSERT_EQ(logo.rfind(server_->baseUrl() + "/images/", 0), 0u) << logo;
    EXPECT_EQ(get(logo.substr(server_->baseUrl().size())).status, 200);
    // A body that is not valid JSON gets 400.
    EXPECT_EQ(post("/api/v1/Sistema/Sistema", "{").status, 400);
}

}  // namespace
}  // namespace quenbal::test
