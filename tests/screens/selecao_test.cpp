// The selection and profile panels' work against the sandbox platform and a real local database:
// the signed-in user's companies and the chosen link, a company's accounts and users, the chosen
// account, the administrative permission and the profile's links into the front end.
#include "screens/selecao.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/base64.h"
#include "common/clock.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "screens/sessao.h"
#include "store/connection.h"
#include "store/query.h"
#include "tests/screens/screens_fixture.h"

namespace quenbal::screens::test {
namespace {

// Logins used only by the administrative permission test, beside the fixture's own users.
constexpr const char* kJuliana = "juliana@mercadomendes.com.br";
constexpr const char* kBeatriz = "beatriz@mercadomendes.com.br";
// Paths looked up among the sandbox's recorded requests, to check how many pages each listing
// asked for and with which query.
constexpr const char* kContasPath = "/api/v1/FinanceiroConta/FinanceiroConta";
constexpr const char* kUsuariosPath = "/api/v1/Usuario/Usuario";

// Fixture that logs users in on the sandbox, writes rows straight into the local tables, and reads
// back which link and which account are chosen, both in the tables and in the session's shared
// queries.
class SelecaoTest : public ScreensTest {
  protected:
    // The local database as the program's start leaves it (the main window is not shown here).
    void SetUp() override {
        ScreensTest::SetUp();
        Dm->session->dbStructure.Connect();
    }

    void TearDown() override {
        // The statement link test installs a FixedClock; resetting the clock here keeps that fixed
        // time from reaching later tests.
        Clock::setInstance(nullptr);
        ScreensTest::TearDown();
    }

    // Logs `email` in on the platform and writes the session as the login screen does.
    void Entrar(const std::string& email) {
        // The ASSERTs below end only this helper on failure, not the calling test, so a failed
        // login still lets the test run on with no session.
        const auto answer =
            Dm->api->Login().Logar(talvenor::api::TLogarParams::New()->setEmail(email)->setSenha(kSenha));
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->Obj().Status, "sucesso") << answer->GetResponseData();
        SalvarLogin(*Dm, answer->Obj(), kSenha, false);
        // Login must leave the session's user query open with a row, or the panels below have
        // nobody to work for.
        ASSERT_TRUE(Dm->qrUsuario().active() && !Dm->qrUsuario().eof());
    }

    static void Executar(const std::string& sql,
                         const std::vector<std::pair<std::string, store::TValue>>& params = {}) {
        // Parameters are bound by name, so each key must match a ":name" in the SQL, as "use"
        // matches ":use".
        store::ExecuteStatement(Dm->conexao(), sql, params);
    }

    // Links of user 99 on companies 2 (chosen) and 3, written straight into the table.
    static void VinculosDeOutroUsuario() {
        // Link 991 sits on company 2, the same company as Carlos's link 21, and is marked chosen;
        // tests can then see that listing and confirming for Carlos leave another user's rows
        // alone.
        for (const auto& [use, empresa, padrao] : {std::tuple{991, 2, "S"}, std::tuple{992, 3, "N"}}) {
            Executar(
                "insert into usuario_empresa (use_idpk, use_usuario_idpk, use_empresa_idpk, use_status, "
                "use_acessocompleto, use_usuario_tipo_idpk, padrao) "
                "values (:use, 99, :empresa, 'A', 1, 2, :padrao)",
                {{"use", std::int64_t{use}},
                 {"empresa", std::int64_t{empresa}},
                 {"padrao", std::string(padrao)}});
        }
    }

    // use_idpk → padrao of every link in the table, whoever's.
    static std::map<std::int64_t, std::string> Padroes() {
        // No filter by user, so a stray change to user 99's rows shows up in the comparison.
        const auto query = Dm->AbrirQuery(nullptr, "select use_idpk, padrao from usuario_empresa");
        std::map<std::int64_t, std::string> out;
        for (; !query->eof(); query->next()) {
            out[query->field("use_idpk").asInteger()] = query->field("padrao").asString();
        }
        return out;
    }

    // fco_idpk → conta_selecionada of the company's rows in financeiro_conta.
    static std::map<std::int64_t, std::string> ContasGuardadas(std::int64_t empresa) {
        // Opened empty, then given SQL and a bound company before opening, since this query needs
        // a parameter.
        const auto query = Dm->AbrirQuery(nullptr, "");
        query->setSql(
            "select fco_idpk, conta_selecionada from financeiro_conta where fco_empresa_idpk = :empresa");
        query->setParam("empresa", empresa);
        query->open();
        std::map<std::int64_t, std::string> out;
        for (; !query->eof(); query->next()) {
            out[query->field("fco_idpk").asInteger()] = query->field("conta_selecionada").asString();
        }
        return out;
    }

    // Takes the item from the real listing of company 2, so ConfirmarConta gets exactly what the
    // panel would hand it; on a miss it records a non-fatal failure and returns an empty item so
    // the test can go on.
    static TContaItem Conta(const std::string& idpk) {
        const auto contas = ListarContas(*Dm, "2");
        for (const auto& conta : contas.itens) {
            if (conta.fcoIdpk == idpk) {
                return conta;
            }
        }
        ADD_FAILURE() << "account " << idpk << " not listed: " << contas.mensagem;
        return {};
    }

    // Returns a marker such as "<0 rows>", or "<-1 rows>" when the query is closed, instead of
    // reading a field, so a wrong row count shows in the failure message.
    static std::string SelecionadaNaSessao() {
        store::TQuery& conta = Dm->qrFinanceiroConta();
        if (!conta.active() || conta.recordCount() != 1) {
            return "<" + std::to_string(conta.active() ? conta.recordCount() : -1) + " rows>";
        }
        return conta.field("fco_idpk").asString();
    }
};

// The JSON a credential link carries (Base64 between the quotes of encode='...'); nothing when the
// link does not have that frame on the front end's login page at `base`.
std::optional<json::Value> Carregado(const std::string& link, const std::string& base) {
    const std::string prefix = base + "/#/auth/login?encode='";
    // The size check rejects a link equal to the prefix: it ends with the prefix's own quote, and
    // the length taken below would otherwise be prefix.size() minus one past the end.
    if (!link.starts_with(prefix) || !link.ends_with("'") || link.size() <= prefix.size()) {
        ADD_FAILURE() << "not a credential link on " << base << ": " << link;
        return std::nullopt;
    }
    // The Base64 text is what lies between the prefix and the closing quote, hence the length
    // minus one.
    const auto bytes = DecodeBase64Bytes(link.substr(prefix.size(), link.size() - prefix.size() - 1));
    if (!bytes) {
        ADD_FAILURE() << "encode is not Base64: " << link;
        return std::nullopt;
    }
    return json::Parse(*bytes);
}

// ---- Companies ----

TEST_F(SelecaoTest, ListsOnlyTheSignedInUsersCompanyLinks) {
    EXPECT_TRUE(ListarEmpresas(*Dm).empty()) << "nobody signed in";

    Entrar(kCarlos);
    VinculosDeOutroUsuario();
    const auto empresas = ListarEmpresas(*Dm);
    // Five rows in the table but three belong to Carlos: links 21, 22 and 23.
    ASSERT_EQ(empresas.size(), 3u);
    std::map<std::int64_t, TEmpresaItem> porVinculo;
    for (const auto& e : empresas) {
        porVinculo[e.useIdpk] = e;
    }
    ASSERT_EQ(porVinculo.size(), 3u);
    EXPECT_EQ(porVinculo.count(991) + porVinculo.count(992), 0u);
    // Carlos's link ids and the company each one is on.
    const std::map<std::int64_t, std::int64_t> empresaDoVinculo{{21, 2}, {22, 3}, {23, 4}};
    for (const auto& [use, empresa] : empresaDoVinculo) {
        ASSERT_EQ(porVinculo.count(use), 1u) << use;
        EXPECT_EQ(porVinculo[use].empresaIdpk, empresa) << use;
        EXPECT_FALSE(porVinculo[use].razaoSocial.empty()) << use;
    }
    EXPECT_EQ(porVinculo[21].razaoSocial, "Mendes & Filhos Comércio de Alimentos Ltda");
    EXPECT_EQ(porVinculo[21].documento, "41.230.876/0001-01");
}

TEST_F(SelecaoTest, ConfirmingACompanyChoosesOnlyThatLinkAndReloadsTheSession) {
    Entrar(kCarlos);
    VinculosDeOutroUsuario();

    // The argument is the link id (use_idpk), not the company id; link 22 is on company 3.
    ConfirmarEmpresa(*Dm, 22);

    // Only Carlos's rows change: 22 becomes the one chosen, 21 and 23 lose it, while user 99's 991
    // keeps its "S" on company 2.
    EXPECT_EQ(Padroes(),
              (std::map<std::int64_t, std::string>{{21, "N"}, {22, "S"}, {23, "N"}, {991, "S"}, {992, "N"}}));
    store::TQuery& vinculo = Dm->qrUsuarioEmpresa();
    ASSERT_TRUE(vinculo.active());
    // The session's link query is reloaded to hold just the chosen link.
    EXPECT_EQ(vinculo.recordCount(), 1);
    EXPECT_EQ(vinculo.field("use_empresa_idpk").asInteger(), 3);
    // The role's permissions follow the chosen company.
    store::TQuery& permissoes = Dm->qrUsuarioTipoPermissao();
    ASSERT_TRUE(permissoes.active());
    ASSERT_GT(permissoes.recordCount(), 0);
    // first() rewinds the shared query, which may not stand on its first row.
    for (permissoes.first(); !permissoes.eof(); permissoes.next()) {
        EXPECT_EQ(permissoes.field("upp_empresa_idpk").asInteger(), 3);
    }
}

TEST_F(SelecaoTest, ALinkThatIsNotTheUsersIsNeverChosen) {
    Entrar(kCarlos);
    VinculosDeOutroUsuario();
    // Choosing link 23 first gives a state different from the login's, so any change by the
    // refused calls would show.
    ConfirmarEmpresa(*Dm, 23);
    const auto antes = Padroes();

    // 992 and 991 belong to user 99 and 12345 is no link at all; each must throw and leave both
    // the table and the session on company 4.
    for (const std::int64_t use : {std::int64_t{992}, std::int64_t{991}, std::int64_t{12345}}) {
        SCOPED_TRACE(use);
        EXPECT_THROW(ConfirmarEmpresa(*Dm, use), store::DatabaseError);
        EXPECT_EQ(Padroes(), antes);
        EXPECT_EQ(Dm->qrUsuarioEmpresa().field("use_empresa_idpk").asInteger(), 4);
    }
}

// ---- Accounts ----

TEST_F(SelecaoTest, ListsTheCompanysAccountsByType) {
    Entrar(kCarlos);
    // Drops the login's requests so only the listing's own are counted.
    server().clearRequests();

    const auto contas = ListarContas(*Dm, "2");

    ASSERT_TRUE(contas.sucesso) << contas.mensagem;
    struct Esperada {
        const char* idpk;
        const char* tipo;
        const char* descricao;
        const char* texto;
    };
    // Ids come out 202, 203, 201, not ascending: the order follows the type, as asked by
    // orderby=fco_tipo.
    const std::vector<Esperada> esperadas{{"202", "B", "Banco do Brasil - Ag. 1234", "Conta Bancária"},
                                          {"203", "C", "Caixa da loja", "Conta Caixa"},
                                          {"201", "P", "Conta Quenbal", "Conta Quenbal"}};
    ASSERT_EQ(contas.itens.size(), esperadas.size());
    for (std::size_t i = 0; i < esperadas.size(); ++i) {
        SCOPED_TRACE(esperadas[i].idpk);
        EXPECT_EQ(contas.itens[i].fcoIdpk, esperadas[i].idpk);
        EXPECT_EQ(contas.itens[i].empresaIdpk, "2");
        EXPECT_EQ(contas.itens[i].filialIdpk, "0");
        EXPECT_EQ(contas.itens[i].tipo, esperadas[i].tipo);
        EXPECT_EQ(contas.itens[i].descricao, esperadas[i].descricao);
        EXPECT_EQ(contas.itens[i].TipoTexto(), esperadas[i].texto);
    }
    const auto pedidos = Requests("GET", kContasPath);
    ASSERT_EQ(pedidos.size(), 1u);
    // The first page starts at record 0 and holds at most 20.
    EXPECT_EQ(pedidos[0].query, "empresa_idpk=2&orderby=fco_tipo&registro_inicial=0&qtde_registros=20");
}

TEST_F(SelecaoTest, ConfirmingAnAccountLeavesItTheCompanysOnlyRow) {
    Entrar(kCarlos);
    // Another company's chosen account is not the confirmation's business.
    Executar(
        "insert into financeiro_conta (fco_idpk, fco_empresa_idpk, fco_filial_idpk, fco_tipo, fco_descricao, "
        "conta_selecionada) values (301, 3, 0, 'P', 'Conta Quenbal', 'S')");
    ConfirmarConta(*Dm, Conta("201"));
    ASSERT_EQ(ContasGuardadas(2), (std::map<std::int64_t, std::string>{{201, "S"}}));

    // Confirming a second account replaces the first row instead of adding a second.
    ConfirmarConta(*Dm, Conta("202"));

    EXPECT_EQ(ContasGuardadas(2), (std::map<std::int64_t, std::string>{{202, "S"}}));
    EXPECT_EQ(ContasGuardadas(3), (std::map<std::int64_t, std::string>{{301, "S"}}));
    // The stored row copies type, description and branch from the listed item.
    const auto linha = Dm->AbrirQuery(nullptr, "select * from financeiro_conta where fco_idpk = 202");
    EXPECT_EQ(linha->field("fco_tipo").asString(), "B");
    EXPECT_EQ(linha->field("fco_descricao").asString(), "Banco do Brasil - Ag. 1234");
    EXPECT_EQ(linha->field("fco_filial_idpk").asInteger(), 0);
    // The session's account query is reloaded to the new row alone.
    EXPECT_EQ(SelecionadaNaSessao(), "202");
    EXPECT_EQ(Dm->qrFinanceiroConta().field("fco_empresa_idpk").asInteger(), 2);
}

TEST_F(SelecaoTest, AnAccountConfirmationThatFailsMidwayChangesNothing) {
    Entrar(kCarlos);
    ConfirmarConta(*Dm, Conta("201"));
    const TContaItem banco = Conta("202");
    // The old row is deleted first; the new one is then refused.
    Executar(
        "create trigger recusa_conta before insert on financeiro_conta when new.fco_idpk = 202 "
        "begin select raise(abort, 'conta recusada'); end");

    EXPECT_THROW(ConfirmarConta(*Dm, banco), store::DatabaseError);

    EXPECT_EQ(ContasGuardadas(2), (std::map<std::int64_t, std::string>{{201, "S"}}));
    // The session still holds the old account.
    EXPECT_EQ(SelecionadaNaSessao(), "201");
}

// ---- Users ----

TEST_F(SelecaoTest, ListsTheCompanysUsersAfterEveryone) {
    Entrar(kCarlos);
    server().clearRequests();

    const auto usuarios = ListarUsuarios(*Dm, "2");

    ASSERT_TRUE(usuarios.sucesso) << usuarios.mensagem;
    // Five items: the all-users entry first, then the company's four users.
    ASSERT_EQ(usuarios.itens.size(), 5u);
    EXPECT_EQ(usuarios.itens[0].usuIdpk, "");
    EXPECT_EQ(usuarios.itens[0].nome, "Todos os usuários");
    std::map<std::string, std::string> nomes;
    // Starts at 1 to skip the all-users entry, which has an empty id.
    for (std::size_t i = 1; i < usuarios.itens.size(); ++i) {
        nomes[usuarios.itens[i].usuIdpk] = usuarios.itens[i].nome;
    }
    EXPECT_EQ(nomes, (std::map<std::string, std::string>{{"2", "Carlos Eduardo Mendes"},
                                                         {"3", "Juliana Souza"},
                                                         {"4", "Rafael Lima"},
                                                         {"5", "Beatriz Santos"}}));
    const auto pedidos = Requests("GET", kUsuariosPath);
    ASSERT_EQ(pedidos.size(), 1u);
    // The field list keeps its spaces, sent as %20 after each comma, and unlike accounts no
    // orderby is sent.
    EXPECT_EQ(
        pedidos[0].query,
        "empresa_idpk=2&fields=usuario.usu_idpk,%20usuario.usu_nome,%20usuario.usu_email&registro_inicial=0&"
        "qtde_registros=20");
}

// A company with more accounts or users than a page holds: every one of them is listed, page after
// page, each page asked from where the last one ended, until a short page.
TEST_F(SelecaoTest, ListsComeWholeHoweverManyPagesTheyTake) {
    // Marcos's company 5 has 25 accounts and company 6 has 12 users, sizes picked around the page
    // of 20.
    Entrar(kMarcos);
    server().clearRequests();

    const auto contas = ListarContas(*Dm, "5");

    ASSERT_TRUE(contas.sucesso) << contas.mensagem;
    // 25 items came from a full page of 20 and a short page of 5; the short page ends the paging.
    ASSERT_EQ(contas.itens.size(), 25u);
    std::set<std::string> idpks;
    for (const TContaItem& conta : contas.itens) {
        idpks.insert(conta.fcoIdpk);
    }
    EXPECT_EQ(idpks.size(), 25u) << "an account listed twice";
    // In the platform's order by type across both pages: banks, cash, then the digital account.
    EXPECT_EQ(contas.itens.front().tipo, "B");
    // Index 19 is the last item of the first page.
    EXPECT_EQ(contas.itens[19].tipo, "C");
    EXPECT_EQ(contas.itens.back().fcoIdpk, "501");
    EXPECT_EQ(contas.itens.back().descricao, "Conta Quenbal");
    std::vector<std::string> pedidas;
    for (const auto& pedido : Requests("GET", kContasPath)) {
        pedidas.push_back(pedido.query);
    }
    // The second request starts at 20, the number of records already received.
    EXPECT_EQ(pedidas, (std::vector<std::string>{
                           "empresa_idpk=5&orderby=fco_tipo&registro_inicial=0&qtde_registros=20",
                           "empresa_idpk=5&orderby=fco_tipo&registro_inicial=20&qtde_registros=20"}));

    server().clearRequests();
    const auto usuarios = ListarUsuarios(*Dm, "6");

    ASSERT_TRUE(usuarios.sucesso) << usuarios.mensagem;
    // 13 items: 12 users plus the all-users entry; 12 is under the page size, so a single request
    // suffices.
    ASSERT_EQ(usuarios.itens.size(), 13u);
    EXPECT_EQ(usuarios.itens.front().nome, "Todos os usuários");
    EXPECT_EQ(usuarios.itens[1].nome, "Marcos Vinícius Andrade");
    EXPECT_EQ(usuarios.itens.back().usuIdpk, "17");
    EXPECT_EQ(usuarios.itens.back().nome, "Vitória Nascimento");
    EXPECT_EQ(Requests("GET", kUsuariosPath).size(), 1u) << "12 users fit one page";
}

// ---- Platform failures ----

TEST_F(SelecaoTest, AFailedListCarriesThePlatformsWordsOrAFixedText) {
    Entrar(kCarlos);
    struct Caso {
        const char* nome;
        std::optional<sandbox::FaultKind> falha;  // none: a refusal of the platform itself
        const char* empresa;
        const char* mensagemContas;
        const char* mensagemUsuarios;
    };
    // A platform refusal (company 1 is not Carlos's) passes the platform's message on, as does a
    // server error, while an unreadable or missing answer gets a fixed text per list.
    const std::vector<Caso> casos{
        {"server error", sandbox::FaultKind::ServerError, "2", "Erro interno do servidor.",
         "Erro interno do servidor."},
        {"refused company", std::nullopt, "1", "Usuário sem acesso à empresa informada.",
         "Usuário sem acesso à empresa informada."},
        {"not JSON", sandbox::FaultKind::Malformed, "2", "Não foi possível carregar as contas financeiras.",
         "Não foi possível carregar a lista de usuários."},
        {"no answer", sandbox::FaultKind::Close, "2", "Não foi possível carregar as contas financeiras.",
         "Não foi possível carregar a lista de usuários."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Clears the previous case's faults; the refused-company case then runs with none at all.
        server().clearFaults();
        if (caso.falha) {
            // Both API prefixes get the fault so the accounts call and the users call each meet
            // it.
            server().addFault({"/api/v1/FinanceiroConta", "", -1, *caso.falha});
            server().addFault({"/api/v1/Usuario", "", -1, *caso.falha});
        }

        const auto contas = ListarContas(*Dm, caso.empresa);
        EXPECT_FALSE(contas.sucesso);
        EXPECT_EQ(contas.mensagem, caso.mensagemContas);
        EXPECT_TRUE(contas.itens.empty());

        const auto usuarios = ListarUsuarios(*Dm, caso.empresa);
        EXPECT_FALSE(usuarios.sucesso);
        EXPECT_EQ(usuarios.mensagem, caso.mensagemUsuarios);
        EXPECT_TRUE(usuarios.itens.empty());
    }
}

// ---- Permission ----

TEST_F(SelecaoTest, TheAdministrativePanelFollowsTheRoleInTheChosenCompany) {
    // Nobody signed in yet, so there is no role to check.
    EXPECT_FALSE(TemPermissaoAdministrativa(*Dm)) << "nobody signed in";
    struct Caso {
        const char* email;
        std::int64_t vinculo;  // the link chosen after login; 0 keeps the login's
        bool esperado;
    };
    const std::vector<Caso> casos{
        {kBeatriz, 0, true},                        // financial role in company 2: granted
        {kJuliana, 0, false},                       // cashier in company 2: listed but not granted
        {kAna, 0, true},      {kCarlos, 21, true},  // administrator in company 2
        {kCarlos, 22, false},  // the financial role is granted in company 2, not in company 3
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.email) + " " + std::to_string(caso.vinculo));
        // Each case logs in afresh, replacing the previous case's session.
        Entrar(caso.email);
        if (caso.vinculo != 0) {
            ConfirmarEmpresa(*Dm, caso.vinculo);
        }
        store::TQuery& permissoes = Dm->qrUsuarioTipoPermissao();
        // Counted before the check, to see that the check leaves the shared query with no filter
        // and the same rows.
        const int linhas = permissoes.recordCount();

        EXPECT_EQ(TemPermissaoAdministrativa(*Dm), caso.esperado);

        // The session's shared query is left as the screens read it.
        EXPECT_FALSE(permissoes.filtered());
        EXPECT_EQ(permissoes.recordCount(), linhas);
    }

    // Carlos is on company 3 as the financial role: a grant to that role in another company, or to
    // another role in this company, is not his.
    for (const auto& [upp, empresa, tipo] : {std::tuple{901, 2, 3}, std::tuple{902, 3, 2}}) {
        Executar(
            "insert into usuario_tipo_permissao (upp_idpk, upp_funcionalidade_chave, upp_usuario_tipo_idpk, "
            "upp_empresa_idpk, upp_permissao) values (:upp, 'FINTECH_ADMINISTRATIVO', :tipo, :empresa, 1)",
            {{"upp", std::int64_t{upp}}, {"tipo", std::int64_t{tipo}}, {"empresa", std::int64_t{empresa}}});
    }
    // Still refused: a grant counts only when both its company and its role match the session's.
    EXPECT_FALSE(TemPermissaoAdministrativa(*Dm));
}

// ---- Links into the front end ----

// The statement link carries exactly the login, the destination and the dates, yesterday to today
// by the calendar: nothing of the chosen company.
TEST_F(SelecaoTest, TheStatementLinkCarriesTheLoginAndYesterdayToToday) {
    Entrar(kCarlos);
    // Company 4 is chosen, yet the expected JSON below has no company in it.
    ConfirmarEmpresa(*Dm, 23);
    struct Caso {
        DateTime agora;
        const char* inicio;
        const char* fim;
    };
    // The cases cross a month, a leap day (2024 has 29 February) and a year; 00:30 and 23:59:59
    // show that only the calendar date counts, written as day/month/year.
    const std::vector<Caso> casos{
        {{2024, 3, 5, 0, 30, 0}, "04/03/2024", "05/03/2024"},
        {{2024, 3, 1, 23, 59, 59}, "29/02/2024", "01/03/2024"},
        {{2025, 1, 1, 0, 0, 0}, "31/12/2024", "01/01/2025"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.fim);
        // Fixes "now" at the case's time for LinkExtrato.
        Clock::setInstance(std::make_shared<FixedClock>(caso.agora));

        // Compared as exact text, so key order and the absence of any other key are checked too.
        EXPECT_EQ(LinkJson(LinkExtrato(*Dm)),
                  std::string(R"({"email":"carlos@mercadomendes.com.br","senha":"Quenbal@123",)") +
                      R"("redirect":"extrato-pix","redirect_options":{"data_inicio":")" + caso.inicio +
                      R"(","data_fim":")" + caso.fim + R"("}})");
    }
}

// The profile link (also the administrative panel's) decodes to exactly email, senha and redirect.
TEST_F(SelecaoTest, TheProfileLinkCarriesExactlyTheLoginAndTheDestination) {
    // With nobody signed in the link is empty rather than carrying empty credentials.
    EXPECT_EQ(LinkPerfil(*Dm), "") << "nobody signed in";
    Entrar(kAna);

    EXPECT_EQ(
        LinkJson(LinkPerfil(*Dm)),
        R"({"email":"ana@padariaboavista.com.br","senha":"Quenbal@123","redirect":"/setting/profile"})");
}

TEST_F(SelecaoTest, APlainHttpFrontEndGetsNoCredentialLink) {
    Entrar(kAna);
    // The session's sistema object must exist, since each case sets its base URL.
    ASSERT_TRUE(Dm->sistema);
    struct Caso {
        const char* base;
        bool leva;
    };
    const std::vector<Caso> casos{
        {"http://app.quenbal.example", false},
        {"http://127.0.0.1.example.com", false},
        {"https://app.quenbal.example", true},
        {"http://127.0.0.1:8080/app", true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.base);
        Dm->sistema->setBaseUrl(caso.base);
        // Both links are checked for each base, and Carlado also checks that the link points at
        // that same base's login page.
        for (const std::string& link : {LinkPerfil(*Dm), LinkExtrato(*Dm)}) {
            if (caso.leva) {
                EXPECT_TRUE(Carregado(link, caso.base).has_value());
            } else {
                EXPECT_EQ(link, "");
            }
        }
    }
}

}  // namespace
}  // namespace quenbal::screens::test
