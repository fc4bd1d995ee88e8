// The reading rules every response model shares, on answers the platform (or a proxy in front of it)
// can really send: error pages, nulls, members of the wrong kind, repeated and unknown members.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "client/response/financeiro_movimento_pix_instantaneo_get.h"
#include "client/response/financeiro_movimento_pix_instantaneo_post.h"
#include "client/response/login_logar.h"
#include "client/response/login_renovar.h"
#include "client/response_wrapper.h"
#include "common/json.h"

namespace {

namespace pix = talvenor::response::financeiroMovimentoPixInstantaneo::get;
namespace logar = talvenor::response::login::logar;

// Both constructions of a model: from the text, and from the text's parsed value (null when the text
// does not parse). They must always agree.
template <class Model>
std::vector<Model> BothWays(std::string_view text) {
    // Parse gives an empty optional when the text is not valid JSON, so the second construction
    // then receives nullptr, the same input a caller without a parsed value would pass. The text
    // construction is pushed first and the value construction second, and every caller runs its
    // check on both in that order.
    const std::optional<quenbal::json::Value> parsed = quenbal::json::Parse(text);
    std::vector<Model> models;
    models.push_back(Model::CreateWithJsonString(text));
    models.push_back(Model::CreateWithJson(parsed ? &*parsed : nullptr));
    return models;
}

// The state a PIX query answer keeps when nothing in the text could be read: empty texts, a zero
// count and no records. Used wherever the root is not a JSON object, or the text does not parse at
// all.
void ExpectDefaultAnswer(const pix::TResponseClassFinanceiroMovimentoPixInstantaneoGet& m) {
    EXPECT_EQ(m.Status, "");
    EXPECT_EQ(m.Codigo, "");
    EXPECT_EQ(m.Mensagem, "");
    EXPECT_EQ(m.Total_registros, 0);
    EXPECT_TRUE(m.Registros.empty());
}

// A record that was read from something other than an object still holds its nested Pagamento
// child, which must have default members too.
void ExpectDefaultRecord(const pix::TRegistros& r) {
    EXPECT_EQ(r.Fmp_idpk, 0);
    EXPECT_EQ(r.Fmp_valor, 0.0);
    EXPECT_EQ(r.Fmp_status, "");
    EXPECT_EQ(r.Pagamento.Fmp_pagador_nome, "");
    EXPECT_EQ(r.Pagamento.Fmp_cobranca_valor_recebido, 0.0);
}

// Also checks the Pais child inside Cidade, since a default Cidade must carry a default Pais
// rather than an absent one.
void ExpectDefaultCidade(const logar::TCidade& c) {
    EXPECT_EQ(c.Cid_idpk, 0);
    EXPECT_EQ(c.Cid_cidade, "");
    EXPECT_EQ(c.Pais.Pai_idpk, 0);
    EXPECT_EQ(c.Pais.Pai_descricao, "");
}

// Wraps inner in the given number of arrays; for example, Nested(2, "1") gives "[[1]]".
std::string Nested(int levels, const std::string& inner) {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

using PixAnswer = pix::TResponseClassFinanceiroMovimentoPixInstantaneoGet;
using Login = logar::TResponseClassLogin;

// The name labels failures through SCOPED_TRACE, text is the raw answer body, and check runs both
// constructions on that body.
struct EdgeCase {
    const char* name;
    std::string text;
    std::function<void(std::string_view)> check;
};

// Checks a PIX query answer through both constructions.
std::function<void(std::string_view)> Pix(std::function<void(const PixAnswer&)> check) {
    // The check is captured by value, so the returned function can still run after the argument it
    // was built from is gone.
    return [check](std::string_view text) {
        for (const PixAnswer& m : BothWays<PixAnswer>(text)) {
            check(m);
        }
    };
}

// Same as Pix, for the login answer and its deeper children (usuario_empresa, empresa, cidade,
// pais).
std::function<void(std::string_view)> LoginAnswer(std::function<void(const Login&)> check) {
    return [check](std::string_view text) {
        for (const Login& m : BothWays<Login>(text)) {
            check(m);
        }
    };
}

TEST(ResponseModel, EdgeCases) {
    // Traced in order: "7" as text gives 7; 7 gives 7; 7.0 and 7.5 both give 0, because a number
    // written with a fraction part is not an integer even when that part is zero; the 32-bit
    // limits and 2147483648 are kept whole; "-2147483648" as text gives its own value.
    const auto integers = [](const PixAnswer& m) {
        ASSERT_EQ(m.Registros.size(), 7u);
        // fmp_idpk is a 64-bit identifier: 2^31 is an identifier like any other.
        const std::int64_t expected[] = {7, 7, 0, 0, 2147483647, 2147483648LL, -2147483648LL};
        // The index is streamed into each failure so the message names the record that was
        // misread.
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(m.Registros[i].Fmp_idpk, expected[i]) << i;
        }
    };
    // Each case is checked through both constructions, so any difference between reading the text
    // and reading the parsed value shows up as a failure in one pass.
    const EdgeCase cases[] = {
        {"empty body", "", Pix(ExpectDefaultAnswer)},
        {"HTML error page", "<html><body><h1>502 Bad Gateway</h1></body></html>", Pix(ExpectDefaultAnswer)},
        {"JSON null", "null", Pix(ExpectDefaultAnswer)},
        {"root array", R"([{"status":"sucesso"}])", Pix(ExpectDefaultAnswer)},
        {"root number", "42", Pix(ExpectDefaultAnswer)},
        {"trailing content after a good answer", R"({"status":"sucesso","registros":[{"fmp_idpk":1}]} x)",
         Pix(ExpectDefaultAnswer)},
        {"answer cut short", R"({"status":"sucesso","registros":[{"fmp_idpk":1})", Pix(ExpectDefaultAnswer)},
        {"white space around the answer", " \r\n\t{\"status\":\"sucesso\"}\n ",
         Pix([](const PixAnswer& m) { EXPECT_EQ(m.Status, "sucesso"); })},
        {"registros null", R"({"status":"sucesso","registros":null,"total_registros":0})",
         Pix([](const PixAnswer& m) {
             EXPECT_EQ(m.Status, "sucesso");
             EXPECT_TRUE(m.Registros.empty());
         })},
        {"registros of the wrong kind", R"({"registros":{"fmp_idpk":1},"status":"sucesso"})",
         Pix([](const PixAnswer& m) {
             EXPECT_TRUE(m.Registros.empty());
             EXPECT_EQ(m.Status, "sucesso");
         })},
        {"list elements that are not objects", R"({"registros":[1,"x",null,[{"fmp_idpk":5}],true]})",
         Pix([](const PixAnswer& m) {
             // Elements that are not objects are not dropped: each one, including the nested
             // array, still yields one default record, so the list length follows the array length
             // of 5.
             ASSERT_EQ(m.Registros.size(), 5u);
             for (const pix::TRegistros& r : m.Registros) {
                 ExpectDefaultRecord(r);
             }
         })},
        {"integer member from text and numbers",
         R"({"registros":[{"fmp_idpk":"7"},{"fmp_idpk":7},{"fmp_idpk":7.0},{"fmp_idpk":7.5},
             {"fmp_idpk":2147483647},{"fmp_idpk":2147483648},{"fmp_idpk":"-2147483648"}]})",
         Pix(integers)},
        {"integer member from other kinds",
         R"({"registros":[{"fmp_idpk":true,"fmp_empresa_idpk":"7,0","fmp_usuario_idpk":{"v":1},
             "fmp_cobranca_gerada_por":1e2,"fmp_financeiro_conta_idpk":""}]})",
         Pix([](const PixAnswer& m) {
             // Only true becomes 1. Text with a decimal comma, an object, the exponent form 1e2
             // and empty text each leave the integer at 0.
             ASSERT_EQ(m.Registros.size(), 1u);
             EXPECT_EQ(m.Registros[0].Fmp_idpk, 1);
             EXPECT_EQ(m.Registros[0].Fmp_empresa_idpk, 0);
             EXPECT_EQ(m.Registros[0].Fmp_usuario_idpk, 0);
             EXPECT_EQ(m.Registros[0].Fmp_cobranca_gerada_por, 0);
             EXPECT_EQ(m.Registros[0].Fmp_financeiro_conta_idpk, 0);
         })},
        {"real member", R"({"registros":[{"fmp_valor":"7,5","fmp_taxa":"7.5","fmp_multa":1e2,
             "fmp_juros_mensal":false,"fmp_desconto_valor":-0.25,"fmp_cobranca_valor_recebido":"12"}]})",
         Pix([](const PixAnswer& m) {
             ASSERT_EQ(m.Registros.size(), 1u);
             const pix::TRegistros& r = m.Registros[0];
             // For a real member, "7,5" with a decimal comma gives 0 and false gives 0, while the
             // texts "7.5" and "12" are converted, and 1e2 gives 100.
             EXPECT_EQ(r.Fmp_valor, 0.0);
             EXPECT_EQ(r.Fmp_taxa, 7.5);
             EXPECT_EQ(r.Fmp_multa, 100.0);
             EXPECT_EQ(r.Fmp_juros_mensal, 0.0);
             EXPECT_EQ(r.Fmp_desconto_valor, -0.25);
             EXPECT_EQ(r.Fmp_cobranca_valor_recebido, 12.0);
         })},
        {"text member from every kind",
         R"({"status":7.50,"codigo":null,"tag":true,"mensagem":{"a":"b"},"mensagem_original":["x"],
             "registros":[{"fmp_status":false,"fmp_hash":-1E+3}]})",
         Pix([](const PixAnswer& m) {
             // A text member takes a scalar in its written form, so 7.50 keeps its trailing zero
             // and -1E+3 keeps its exponent, and true and false become words. Null, objects and
             // arrays leave the text empty.
             EXPECT_EQ(m.Status, "7.50");
             EXPECT_EQ(m.Codigo, "");
             EXPECT_EQ(m.Tag, "true");
             EXPECT_EQ(m.Mensagem, "");
             EXPECT_EQ(m.Mensagem_original, "");
             ASSERT_EQ(m.Registros.size(), 1u);
             EXPECT_EQ(m.Registros[0].Fmp_status, "false");
             EXPECT_EQ(m.Registros[0].Fmp_hash, "-1E+3");
         })},
        {"child sent as array, string or null keeps the default child",
         R"({"usuario_empresa":[{"empresa":[
             {"cidade":[{"cid_idpk":5,"pais":{"pai_idpk":1}}],"emp_idpk":11},
             {"cidade":"Curitiba","emp_idpk":12},
             {"cidade":null,"emp_idpk":13},
             {"cidade":{"cid_idpk":4,"pais":"Brasil"},"emp_idpk":14}]}]})",
         LoginAnswer([](const Login& m) {
             // The first three companies send cidade as an array, a string and null, so each keeps
             // a default Cidade. The fourth sends an object whose pais is a string, so cid_idpk is
             // read while Pais stays default.
             ASSERT_EQ(m.Usuario_empresa.size(), 1u);
             const auto& empresas = m.Usuario_empresa[0].Empresa;
             ASSERT_EQ(empresas.size(), 4u);
             for (int i = 0; i < 3; ++i) {
                 ExpectDefaultCidade(empresas[i].Cidade);
                 EXPECT_EQ(empresas[i].Emp_idpk, 11 + i);  // the member after the skipped one is read
             }
             EXPECT_EQ(empresas[3].Cidade.Cid_idpk, 4);
             EXPECT_EQ(empresas[3].Cidade.Pais.Pai_idpk, 0);
             EXPECT_EQ(empresas[3].Cidade.Pais.Pai_descricao, "");
         })},
        {"first list present, second missing",
         R"({"usuario_empresa":[{"empresa":[{"emp_idpk":1},{"emp_idpk":2},{"emp_idpk":3}],"use_idpk":9}]})",
         LoginAnswer([](const Login& m) {
             // A list that is missing stays empty without disturbing its sibling list or the
             // scalar written after it.
             ASSERT_EQ(m.Usuario_empresa.size(), 1u);
             EXPECT_EQ(m.Usuario_empresa[0].Empresa.size(), 3u);
             EXPECT_EQ(m.Usuario_empresa[0].Use_idpk, 9);
             EXPECT_TRUE(m.Usuario_empresa[0].Usuario_tipo_permissao.empty());
         })},
        {"member names are case-sensitive",
         R"({"Status":"sucesso","STATUS":"x","Registros":[{}],"status ":"y","total_Registros":4})",
         Pix([](const PixAnswer& m) {
             // Keys must match exactly: other letter cases and a trailing space inside the name
             // leave every member at its default.
             EXPECT_EQ(m.Status, "");
             EXPECT_TRUE(m.Registros.empty());
             EXPECT_EQ(m.Total_registros, 0);
         })},
        {"a repeated member: the first counts",
         R"({"status":"erro","status":"sucesso","total_registros":null,"total_registros":5,
             "registros":[{"fmp_idpk":1,"pagamento":{"fmp_pagador_nome":"Ana"},"fmp_idpk":2,
                           "pagamento":{"fmp_pagador_nome":"Bia"}}],
             "registros":[{},{}]})",
         Pix([](const PixAnswer& m) {
             // The first occurrence of a member is the one kept, even when it is null:
             // total_registros stays 0 rather than 5, and only the first registros (one record) is
             // read. The record's own repeated fmp_idpk and pagamento also keep their first
             // values.
             EXPECT_EQ(m.Status, "erro");
             EXPECT_EQ(m.Total_registros, 0);
             ASSERT_EQ(m.Registros.size(), 1u);
             EXPECT_EQ(m.Registros[0].Fmp_idpk, 1);
             EXPECT_EQ(m.Registros[0].Pagamento.Fmp_pagador_nome, "Ana");
         })},
        {"a repeated child whose first member is not an object",
         R"({"registros":[{"pagamento":null,"pagamento":{"fmp_pagador_nome":"Bia"}}]})",
         Pix([](const PixAnswer& m) {
             // A null first pagamento fixes the child at its defaults; the later object with "Bia"
             // is ignored.
             ASSERT_EQ(m.Registros.size(), 1u);
             EXPECT_EQ(m.Registros[0].Pagamento.Fmp_pagador_nome, "");
         })},
        {"unknown members of any depth are skipped",
         R"({"extra":{"status":"no","registros":[{"fmp_idpk":8}],"deep":)" +
             Nested(300, R"({"status":"x"})") +
             R"(},"status":"sucesso","registros":[{"fmp_idpk":3,"outro":{"fmp_idpk":9,"fmp_status":"no"},
             "fmp_status":"Liquidado"}],"total_registros":1})",
         Pix([](const PixAnswer& m) {
             // Known names inside the unknown "extra" member, including 300 levels of nesting, do
             // not leak into the model. Reading resumes with the status that follows it. The same
             // applies to "outro" inside the record.
             EXPECT_EQ(m.Status, "sucesso");
             EXPECT_EQ(m.Total_registros, 1);
             ASSERT_EQ(m.Registros.size(), 1u);
             EXPECT_EQ(m.Registros[0].Fmp_idpk, 3);
             EXPECT_EQ(m.Registros[0].Fmp_status, "Liquidado");
         })},
        // The JSON value layer refuses such nesting, and both constructions must agree.
        {"nesting deeper than the JSON layer accepts", R"({"status":"sucesso","x":)" + Nested(600, "1") + "}",
         Pix(ExpectDefaultAnswer)},
        {"members in reverse order", R"({"registros":[{"pagamento":{"fmp_cobranca_valor_recebido":9.5,
             "fmp_pagador_nome":"Ana"},"fmp_valor":9.5,"fmp_idpk":4}],"total_registros":1,"status":"sucesso"})",
         Pix([](const PixAnswer& m) {
             // Member order in the text does not matter, at the root, in the record or in its
             // child.
             EXPECT_EQ(m.Status, "sucesso");
             EXPECT_EQ(m.Total_registros, 1);
             ASSERT_EQ(m.Registros.size(), 1u);
             EXPECT_EQ(m.Registros[0].Fmp_idpk, 4);
             EXPECT_EQ(m.Registros[0].Fmp_valor, 9.5);
             EXPECT_EQ(m.Registros[0].Pagamento.Fmp_pagador_nome, "Ana");
             EXPECT_EQ(m.Registros[0].Pagamento.Fmp_cobranca_valor_recebido, 9.5);
         })},
        {"escaped text", R"({"mensagem":"Cobran\u00e7a n\u00e3o encontrada\n\"x\"","status":"erro"})",
         Pix([](const PixAnswer& m) { EXPECT_EQ(m.Mensagem, "Cobrança não encontrada\n\"x\""); })},
    };
    // SCOPED_TRACE adds the case name to any failure raised inside check.
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(c.text);
    }
}

TEST(ResponseModel, CreateWithJsonOfNullOrScalarGivesDefaults) {
    // A null pointer and a root that is a plain string both give the default answer.
    ExpectDefaultAnswer(PixAnswer::CreateWithJson(nullptr));
    const quenbal::json::Value text("sucesso");
    ExpectDefaultAnswer(PixAnswer::CreateWithJson(&text));
    // A default record has its children in place.
    const Login login = Login::CreateWithJsonString("");
    EXPECT_TRUE(login.Usuario_empresa.empty());
    // "[]" is not an object, yet the TEmpresa read from it still holds a Cidade whose Pais is in
    // place with default members.
    ExpectDefaultCidade(logar::TEmpresa::CreateWithJsonString("[]").Cidade);
}

TEST(ResponseModel, InnerClassesReadOnTheirOwn) {
    // An inner class can serve as the root of its own answer; the members are written here in a
    // different order from the earlier cases.
    const logar::TCidade cidade = logar::TCidade::CreateWithJsonString(
        R"({"pais":{"pai_idpk":1058,"pai_descricao":"Brasil"},"cid_uf":"PR","cid_idpk":4106902})");
    EXPECT_EQ(cidade.Cid_uf, "PR");
    EXPECT_EQ(cidade.Cid_idpk, 4106902);
    EXPECT_EQ(cidade.Pais.Pai_descricao, "Brasil");
}

namespace api = talvenor::api;

TEST(ResponseWrapper, CopiesTheAnswerAndReadsItsBody) {
    // IResponseLogar is the same type as TResponseLogar, and Obj returns a const reference to the
    // parsed model rather than a copy.
    static_assert(std::is_same_v<api::IResponseLogar, api::TResponseLogar>);
    static_assert(std::is_same_v<decltype(std::declval<api::TResponseRenovar>().Obj()),
                                 const talvenor::response::login::renovar::TResponseClassRenovar&>);

    api::THttpResponse http;
    http.StatusCode = 400;
    http.StatusText = "Bad Request";
    http.Headers = {{"Content-Type", "application/json"}};
    const std::string body = R"({"status":"erro","mensagem":"Senha incorreta"})";
    // Builds the common response from the HTTP answer and its raw body. The wrapper below parses
    // that body into the login model.
    api::IResponsePtr raw = api::TResponse::New(http, body);

    const std::shared_ptr<api::IResponseLogar> wrapped = api::TResponseLogar::New(raw);
    ASSERT_TRUE(wrapped);
    raw.reset();  // the wrapper keeps its own copies
    // These checks run after raw was reset, so the status, headers and body come from what the
    // wrapper holds.
    ASSERT_NE(wrapped->GetResponse(), nullptr);
    EXPECT_EQ(wrapped->GetResponse()->StatusCode, 400);
    EXPECT_EQ(wrapped->GetResponse()->StatusText, "Bad Request");
    EXPECT_EQ(wrapped->GetResponse()->Headers, http.Headers);
    EXPECT_EQ(wrapped->GetResponseData(), body);
    EXPECT_EQ(wrapped->Obj().Status, "erro");

    // A login answered from the local cache has no HTTP answer.
    const auto cached =
        api::TResponseLogar::New(api::TResponse::New(std::nullopt, R"({"status":"sucesso"})"));
    ASSERT_TRUE(cached);
    // Built with std::nullopt, the wrapper has no HTTP answer to hand out, yet it still parses the
    // body.
    EXPECT_EQ(cached->GetResponse(), nullptr);
    EXPECT_EQ(cached->Obj().Status, "sucesso");

    // Works through the common interface as well.
    const api::IResponsePtr asBase = cached;
    // Through the base interface, the body is returned exactly as given, byte for byte.
    EXPECT_EQ(asBase->GetResponseData(), R"({"status":"sucesso"})");

    // Wrapping a null response gives a null pointer rather than a wrapper with an empty body.
    EXPECT_EQ(api::TResponseLogar::New(nullptr), nullptr);
}

}  // namespace

namespace {

namespace pixpost = talvenor::response::financeiroMovimentoPixInstantaneo::post;

// The platform numbers charges past 2^31: the identifier a creation or a read brings must be the
// charge's own, never 0 or a wrapped value that names another charge.
TEST(ModelIdentifiers, ChargeIdentifiersKeepEverySixtyFourBitValue) {
    // Each written form is spliced unquoted into the body, so a quoted form such as
    // "\"3000000001\"" reaches the reader as a JSON string.
    const struct {
        const char* written;
        std::int64_t expected;
    } cases[] = {
        {"3000000001", 3000000001LL},
        {"\"3000000001\"", 3000000001LL},
        {"9007199254740993", 9007199254740993LL},
        {"2147483647", 2147483647LL},
        {"99999999999999999999", 0},  // beyond 64 bits: no identifier, not a wrapped one
    };
    for (const auto& c : cases) {
        // For "3000000001" this builds
        // {"status":"sucesso","registros":[{"fmp_idpk":3000000001,"fmp_empresa_idpk":3000000001}]}.
        // 9007199254740993 is 2^53+1, which a double cannot hold, so a reader that passed through
        // double would give 9007199254740992.
        const std::string body = std::string(R"({"status":"sucesso","registros":[{"fmp_idpk":)") + c.written +
                                 R"(,"fmp_empresa_idpk":)" + c.written + "}]}";
        for (const auto& read : BothWays<pix::TResponseClassFinanceiroMovimentoPixInstantaneoGet>(body)) {
            ASSERT_EQ(read.Registros.size(), 1u);
            EXPECT_EQ(read.Registros[0].Fmp_idpk, c.expected) << c.written;
            EXPECT_EQ(read.Registros[0].Fmp_empresa_idpk, c.expected) << c.written;
        }
        // The creation answer is checked on the same body, but only through fmp_idpk.
        for (const auto& created :
             BothWays<pixpost::TResponseClassFinanceiroMovimentoPixInstantaneoPost>(body)) {
            ASSERT_EQ(created.Registros.size(), 1u);
            EXPECT_EQ(created.Registros[0].Fmp_idpk, c.expected) << c.written;
        }
    }
}

}  // namespace
