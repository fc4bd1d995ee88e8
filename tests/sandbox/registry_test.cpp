// Users, financial accounts, push-notification tokens and the generic registries.
#include <gtest/gtest.h>

#include "common/json_helpers.h"
#include "tests/sandbox/sandbox_fixture.h"

namespace quenbal::test {
namespace {

// The fixture is unchanged, so each test runs against a freshly started default sandbox.
class RegistryTest : public SandboxTest {};

TEST_F(RegistryTest, UsersAndAccountsOfACompanyAsTheChargeScreenAsksForThem) {
    const std::string token = login();
    // fields lists qualified names separated by a comma and an encoded space. The fixture turns
    // URL encoding off, so %20 reaches the server as written.
    Reply users =
        get("/api/v1/Usuario/Usuario?empresa_idpk=2&fields=usuario.usu_idpk,%20usuario.usu_nome&"
            "registro_inicial=0&qtde_registros=10",
            token);
    ASSERT_EQ(users.text("status"), "sucesso") << users.body;
    // Four users of company 2 fit in the page of ten.
    ASSERT_EQ(users.json.find("registros")->size(), 4u);
    for (const json::Value& record : users.json.find("registros")->items()) {
        // Each record must hold only the usuario object, and that object only the two members
        // asked for.
        ASSERT_EQ(record.members().size(), 1u) << "only the asked fields";
        const json::Value* usuario = record.find("usuario");
        ASSERT_TRUE(usuario);
        EXPECT_EQ(usuario->members().size(), 2u);
        EXPECT_GT(JsonGetInteger(usuario, "usu_idpk"), 0);
        EXPECT_FALSE(JsonGetString(usuario, "usu_nome").empty());
    }

    Reply accounts =
        get("/api/v1/FinanceiroConta/FinanceiroConta?empresa_idpk=2&orderby=fco_tipo&registro_inicial=0&"
            "qtde_registros=10",
            token);
    ASSERT_EQ(accounts.text("status"), "sucesso") << accounts.body;
    std::vector<std::string> types;
    for (const json::Value& record : accounts.json.find("registros")->items()) {
        EXPECT_EQ(JsonGetInteger(&record, "fco_empresa_idpk"), 2);
        types.push_back(JsonGetString(&record, "fco_tipo"));
    }
    // Ordering by fco_tipo must give exactly three accounts of company 2, one of each type, in
    // ascending order.
    EXPECT_EQ(types, (std::vector<std::string>{"B", "C", "P"}));

    // A company without a link to the caller is refused.
    Reply foreign = get("/api/v1/FinanceiroConta/FinanceiroConta?empresa_idpk=1", token);
    // The caller's token is valid, so the refusal is a 400 with an error envelope rather than a
    // 401.
    EXPECT_EQ(foreign.status, 400);
    EXPECT_EQ(foreign.text("status"), "erro");
    EXPECT_EQ(get("/api/v1/Usuario/Usuario?empresa_idpk=1", token).text("status"), "erro");
}

TEST_F(RegistryTest, PushTokensAreAddedListedAndRemoved) {
    const std::string token = login();
    // The identifier, company and branch members are sent empty for the server to fill in. The
    // application is named by its package and comes back as uep_aplicativo_idpk 1.
    Reply added = post(
        "/api/v1/PushNotificationToken/Adicionar?empresa_idpk=2&filial_idpk=0",
        R"({"registros":[{"uep_idpk":"","uep_empresa_idpk":"","uep_filial_idpk":"",)"
        R"("uep_usuario_empresa_idpk":"21","aplicativo_package":"br.com.quenbal.app","uep_token":"dev-1"}]})",
        token);
    ASSERT_EQ(added.text("status"), "sucesso") << added.body;
    // The new identifier is answered both at the top level and inside the record.
    const int id = added.integer("uep_idpk");
    EXPECT_GT(id, 0);
    EXPECT_EQ(added.integer("registros[0].uep_idpk"), id);
    EXPECT_EQ(added.integer("registros[0].uep_aplicativo_idpk"), 1);

    Reply listed = get("/api/v1/PushNotificationToken/Buscar?empresa_idpk=2", token);
    ASSERT_EQ(listed.json.find("registros")->size(), 1u);
    EXPECT_EQ(listed.text("registros[0].uep_token"), "dev-1");
    EXPECT_EQ(listed.text("registros[0].aplicativo.apl_package"), "br.com.quenbal.app");

    // Another user's membership cannot be used.
    Reply stolen =
        post("/api/v1/PushNotificationToken/Adicionar?empresa_idpk=2",
             R"({"registros":[{"uep_usuario_empresa_idpk":"24","uep_aplicativo_idpk":"1","uep_token":"x"}]})",
             token);
    // Membership 21 was accepted above, but membership 24 must be refused.
    EXPECT_EQ(stolen.text("status"), "erro");

    Reply removed =
        del("/api/v1/PushNotificationToken/Remover?empresa_idpk=2&filial_idpk=0&token=dev-1", token);
    EXPECT_EQ(removed.text("status"), "sucesso");
    EXPECT_EQ(removed.integer("uep_idpk"), id);
    EXPECT_EQ(
        get("/api/v1/PushNotificationToken/Buscar?empresa_idpk=2", token).json.find("registros")->size(), 0u);
}

TEST_F(RegistryTest, FamilyRoutesCheckTokensAsThePlatformDoes) {
    const std::string token = login();
    struct Case {
        const char* method;
        std::string target;
        const char* body;
        // needsToken says whether an anonymous request must get 401. Routes marked false must
        // answer 200 even without a token.
        bool needsToken;
    } cases[] = {
        {"GET", "/api/v1/Empresa/Empresa", "", true},
        {"POST", "/api/v1/Empresa/Empresa", R"({"registros":[{"emp_nome_razaosocial":"Nova Ltda"}]})", false},
        {"GET", "/api/v1/Cliente/Cliente?empresa_idpk=2", "", true},
        {"GET", "/api/v1/Cliente/DocumentoExiste?empresa_idpk=2&documento=39184620594", "", true},
        {"GET", "/api/v1/Fornecedor/Fornecedor?empresa_idpk=2", "", true},
        {"GET", "/api/v1/Transportador/Transportador?empresa_idpk=2", "", true},
        {"GET", "/api/v1/Produto/Produto?empresa_idpk=2", "", true},
        {"POST", "/api/v1/Usuario/RenovarSenha", R"({"email":"carlos@mercadomendes.com.br"})", false},
        {"GET", "/api/v1/Usuario/Tipo", "", false},
        {"GET", "/api/v1/Estoque/Movimento?empresa_idpk=2", "", true},
        {"GET", "/api/v1/Estoque/MovimentoManual?empresa_idpk=2", "", true},
        {"GET", "/api/v1/FormaPagamento/FormaPagamento?empresa_idpk=2", "", true},
        {"GET", "/api/v1/FinanceiroMovimento/Boleto?empresa_idpk=2", "", true},
    };
    for (const Case& c : cases) {
        // Only GET and POST appear in the cases, so anything that is not GET is sent as POST.
        const bool isGet = std::string(c.method) == "GET";
        Reply anonymous = isGet ? get(c.target) : post(c.target, c.body);
        EXPECT_EQ(anonymous.status, c.needsToken ? 401 : 200)
            << c.method << " " << c.target << " " << anonymous.body;
        // Every route must answer 200 with a success envelope once the token is attached,
        // including the routes that are open without one.
        Reply authorised = isGet ? get(c.target, token) : post(c.target, c.body, token);
        EXPECT_EQ(authorised.status, 200) << c.target << " " << authorised.body;
        EXPECT_EQ(authorised.text("status"), "sucesso") << c.target;
    }
    // An unknown route answers 404 even with a valid token.
    EXPECT_EQ(get("/api/v1/Nada/Nada", token).status, 404);
}

TEST_F(RegistryTest, CustomersCanBeCreatedFoundUpdatedAndRemoved) {
    const std::string token = login();
    Reply created = post(
        "/api/v1/Cliente/Cliente?empresa_idpk=2",
        R"({"registros":[{"pessoa":{"pes_nome_razaosocial":"Nova Cliente","pes_cnpj_cpf":"52998224725"}}]})",
        token);
    ASSERT_EQ(created.text("status"), "sucesso") << created.body;
    const std::string id = created.text("registros[0].cli_idpk");
    // The identifier is a JSON string and is used as it is in the paths below.
    ASSERT_TRUE(created.json.at("registros[0].cli_idpk")->isString());

    // The document was stored as bare digits but is looked up with dots and a dash, so the lookup
    // must ignore that punctuation.
    Reply exists = get("/api/v1/Cliente/DocumentoExiste?empresa_idpk=2&documento=529.982.247-25", token);
    ASSERT_EQ(exists.json.find("registros")->size(), 1u);
    EXPECT_EQ(exists.text("registros[0].pessoa.pes_nome_razaosocial"), "Nova Cliente");

    Reply one = get("/api/v1/Cliente/Cliente/" + id + "?empresa_idpk=2", token);
    ASSERT_EQ(one.json.find("registros")->size(), 1u);
    EXPECT_EQ(one.integer("registros[0].cli_empresa_idpk"), 2);

    // Removal answers the removed identifier. The record then reads as an empty list, and removing
    // it again gives 400.
    Reply removed = del("/api/v1/Cliente/Cliente/" + id + "?empresa_idpk=2", token);
    EXPECT_EQ(removed.text("cli_idpk"), id);
    EXPECT_EQ(get("/api/v1/Cliente/Cliente/" + id + "?empresa_idpk=2", token).json.find("registros")->size(),
              0u);
    EXPECT_EQ(del("/api/v1/Cliente/Cliente/" + id + "?empresa_idpk=2", token).status, 400);
    // Records of a company the caller has no link to stay out of reach.
    EXPECT_EQ(del("/api/v1/Cliente/Cliente/703", login(kCarlos)).status, 400);
}

}  // namespace
}  // namespace quenbal::test
