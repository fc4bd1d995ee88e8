/*
 * Checks how request payloads turn their setters into a path and query string and, for creation
 * and update, into a JSON body. Setters return the payload so that calls chain. toParams puts the
 * idpk first as a path segment, then the query members in a fixed order whatever order they were
 * set in, with each value percent-encoded. Query paging starts at registro_inicial=0 and
 * qtde_registros=10, and setting empty text removes it. JoinParam joins fragments with an
 * ampersand.
 */
#include "client/payload.h"

#include <gtest/gtest.h>

#include <functional>

namespace talvenor::api {
namespace {

using quenbal::json::Value;

// A fragment that is empty or only white space on either side is dropped, and the other fragment
// comes back unchanged, with no ampersand.
TEST(Payload, JoiningRule) {
    EXPECT_EQ(JoinParam("", "a=1"), "a=1");
    EXPECT_EQ(JoinParam("  ", "a=1"), "a=1");
    EXPECT_EQ(JoinParam("a=1", "b=2"), "a=1&b=2");
    EXPECT_EQ(JoinParam("a=1", " "), "a=1");
}

TEST(Payload, ReadParamsTexts) {
    struct Case {
        const char* name;
        std::function<void(IPayloadGet&)> setup;
        const char* expected;
    };
    // The "every field in order" case sets members in a shuffled order, yet the output follows a
    // fixed sequence: empresa, filial, fields, where, orderby, paging, then total_registros as S.
    const Case cases[] = {
        {"fresh", [](IPayloadGet&) {}, "?registro_inicial=0&qtde_registros=10"},
        {"record of company", [](IPayloadGet& p) { p.setIdpk("42")->setEmpresaIdpk("7"); },
         "/42?empresa_idpk=7&registro_inicial=0&qtde_registros=10"},
        {"no paging", [](IPayloadGet& p) { p.setRegistroInicial("")->setQtdeRegistros(""); }, ""},
        {"record without query",
         [](IPayloadGet& p) { p.setIdpk("9")->setRegistroInicial("")->setQtdeRegistros(""); }, "/9"},
        {"every field in order",
         [](IPayloadGet& p) {
             p.setQtdeRegistros("20")
                 ->setOrderBy("fmp_data desc")
                 ->setWhere("x")
                 ->setFields("a,b")
                 ->setFilialIdpk("1");
             p.setEmpresaIdpk("7")->setRegistroInicial("40")->setTotalRegistros(true);
         },
         "?empresa_idpk=7&filial_idpk=1&fields=a,b&where=x&orderby=fmp_data%20desc&registro_inicial=40&"
         "qtde_registros=20&total_registros=S"},
        {"values that hold the query's own characters",
         [](IPayloadGet& p) { p.setIdpk("5")->setWhere("a=1&b=2")->setOrderBy("x#y")->setFields("ç"); },
         "/5?fields=%C3%A7&where=a%3D1%26b%3D2&orderby=x%23y&registro_inicial=0&qtde_registros=10"},
        {"total false", [](IPayloadGet& p) { p.setTotalRegistros(false); },
         "?registro_inicial=0&qtde_registros=10"},
        {"last change",
         [](IPayloadGet& p) {
             // The fields come out as day-month-year and time, with the space and colons encoded:
             // 05-03-2024%2014%3A07%3A09.
             p.setUltimaAlteracao({2024, 3, 5, 14, 7, 9});
         },
         "?registro_inicial=0&qtde_registros=10&ultima_alteracao=05-03-2024%2014%3A07%3A09"},
    };
    for (const Case& c : cases) {
        // A fresh payload per case keeps one case's setters from reaching the next.
        auto payload = TPayloadGet::New();
        c.setup(*payload);
        EXPECT_EQ(payload->toParams(), c.expected) << c.name;
    }
}

TEST(Payload, CreateParamsAndBody) {
    auto post = TPayloadPost::New();
    EXPECT_EQ(post->toParams(), "");
    // A new creation body already holds an empty registros array.
    EXPECT_EQ(quenbal::json::WriteCompact(*post->toJson()), R"({"registros":[]})");
    post->setEmpresaIdpk("7")->setFilialIdpk("1");
    EXPECT_EQ(post->toParams(), "?empresa_idpk=7&filial_idpk=1");
    EXPECT_EQ(TPayloadPost::New()->setFilialIdpk("1")->toParams(), "?filial_idpk=1");

    // toJson hands out a copy: changing it leaves the request unchanged.
    auto copy = *post->toJson();
    copy.find("registros")->push(Value(1));
    // The array pushed into the copy stays empty in the payload itself.
    EXPECT_EQ(post->getPayload().find("registros")->size(), 0u);

    Value replacement = Value::Object();
    replacement.add("registros", Value::Array().push(Value::Object()));
    post->setPayload(replacement);
    post->setPayload(std::nullopt);  // no object: the old payload stays
    EXPECT_EQ(quenbal::json::WriteCompact(*post->toJson()), R"({"registros":[{}]})");
}

TEST(Payload, DeleteParamsAlwaysCarryTheQuestionMark) {
    // A delete payload always writes the question mark, even with nothing after it, while a read
    // writes nothing once its paging is cleared.
    EXPECT_EQ(TPayloadDelete::New()->toParams(), "?");
    EXPECT_EQ(TPayloadDelete::New()->setIdpk("9")->toParams(), "/9?");
    EXPECT_EQ(TPayloadDelete::New()->setIdpk("9")->setEmpresaIdpk("7")->toParams(), "/9?empresa_idpk=7");
    EXPECT_EQ(TPayloadDelete::New()->setEmpresaIdpk("7")->setFilialIdpk("2")->toParams(),
              "?empresa_idpk=7&filial_idpk=2");
}

TEST(Payload, UpdateParamsAndBody) {
    auto put = TPayloadPut::New();
    EXPECT_EQ(put->toParams(), "");
    Value record = Value::Object();
    record.add("cli_nome", "Ana");
    // addRegistro appends the record to the body's registros array.
    put->setIdpk("5")->setEmpresaIdpk("7")->addRegistro(record);
    EXPECT_EQ(put->toParams(), "/5?empresa_idpk=7");
    EXPECT_EQ(quenbal::json::WriteCompact(*put->toJson()), R"({"registros":[{"cli_nome":"Ana"}]})");
}

}  // namespace
}  // namespace talvenor::api
