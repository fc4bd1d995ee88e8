// Calls and answers of the sandbox platform, and the helpers every route shares: the answer
// envelope, query parameters, request bodies and list paging.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace quenbal::sandbox {

// One answer: HTTP status and body text.
struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
};

// One platform call, already decoded by the HTTP layer.
struct ApiCall {
    std::string method;                              // GET, POST, ...
    std::string path;                                // decoded path, beginning with /api/v1/
    std::multimap<std::string, std::string> params;  // decoded query parameters
    std::string body;
    std::string authorization;  // value of the Authorization header, as sent
};

Answer JsonAnswer(int status, const json::Value& body);
// {"status": "erro", "codigo": status, "mensagem": ...}
Answer Erro(int status, const std::string& mensagem);
Answer Unauthorized();
Answer NotFound();
Answer BadBody();

// The first query parameter of that name; empty when absent.
std::string Param(const ApiCall& call, const std::string& name);
// A positive identifier, or nothing.
std::optional<int> ParseId(std::string_view text);
// A charge's identifier: any positive 64-bit integer.
std::optional<std::int64_t> ParseChargeId(std::string_view text);
int IntOf(const json::Value& object, std::string_view key);
std::string TextOfKey(const json::Value& object, std::string_view key);

std::optional<json::Value> ParseBodyObject(const std::string& body);
// The records of a body {"registros": [ {...}, ... ]}; nothing when the shape is different or the
// list is empty.
std::optional<std::vector<json::Value>> BodyRecords(const std::string& body);

// An amount as a JSON number with two decimals.
json::Value Money(std::int64_t cents);

// A list answer: "orderby" (numbers as numbers, Brazilian dates as dates, the rest as text; "desc"
// reverses), "registro_inicial" and "qtde_registros" paging, "fields" selection of dotted paths,
// and "total_registros" when asked with "S".
Answer PagedList(std::vector<json::Value> records, const ApiCall& call);

}  // namespace quenbal::sandbox
