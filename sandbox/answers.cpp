/*
 * Builds the sandbox platform's JSON answers and the parsing helpers its routes share. Error
 * answers go through Erro into JsonAnswer, which writes the body compactly and leaves the JSON
 * content type that Answer sets by default. List routes hand their whole record vector to
 * PagedList: it sorts by the "orderby" terms through SortRecords and CompareValues, cuts the
 * requested page, can reduce each record to dotted field paths through Project, and wraps the page
 * in a "sucesso" envelope. Request bodies are checked for shape before use: ParseBodyObject
 * requires a JSON object, and BodyRecords a non-empty array of objects under "registros".
 */
#include "sandbox/answers.h"

#include <algorithm>

#include "common/date_time.h"
#include "common/formatting.h"
#include "common/json_convert.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "sandbox/br_code.h"

namespace quenbal::sandbox {

using json::Value;

Answer JsonAnswer(int status, const Value& body) {
    Answer answer;
    answer.status = status;
    answer.body = json::WriteCompact(body);
    return answer;
}

Answer Erro(int status, const std::string& mensagem) {
    Value body = Value::Object();
    body.add("status", "erro");
    // The code is written as text, not as a number: a 404 gives "codigo": "404".
    body.add("codigo", std::to_string(status));
    body.add("mensagem", mensagem);
    return JsonAnswer(status, body);
}

Answer Unauthorized() {
    return Erro(401, "Acesso não autorizado: token ausente, inválido ou expirado.");
}

Answer NotFound() {
    return Erro(404, "Recurso não encontrado.");
}

Answer BadBody() {
    return Erro(400, "Requisição inválida: o corpo não é um objeto JSON válido.");
}

std::string Param(const ApiCall& call, const std::string& name) {
    auto it = call.params.find(name);
    // An absent parameter and one sent with an empty value give the same empty string, so callers
    // cannot tell them apart.
    return it == call.params.end() ? std::string() : it->second;
}

// The text is trimmed first, so " 12 " gives 12; "0", "-3" and text that ParseInt32 rejects all
// give nothing.
std::optional<int> ParseId(std::string_view text) {
    auto value = ParseInt32(Trim(text));
    if (!value || *value <= 0) {
        return std::nullopt;
    }
    return *value;
}

// The same rule as ParseId, but in 64-bit range, so identifiers above 2147483647 still parse.
std::optional<std::int64_t> ParseChargeId(std::string_view text) {
    auto value = ParseInt64(Trim(text));
    if (!value || *value <= 0) {
        return std::nullopt;
    }
    return *value;
}

int IntOf(const Value& object, std::string_view key) {
    return JsonGetInteger(&object, key);
}

std::string TextOfKey(const Value& object, std::string_view key) {
    return JsonGetString(&object, key);
}

std::optional<Value> ParseBodyObject(const std::string& body) {
    auto parsed = json::Parse(body);
    if (!parsed || !parsed->isObject()) {
        return std::nullopt;
    }
    return parsed;
}

// The records of a body {"registros": [ {...}, ... ]}; nothing when the shape is different.
std::optional<std::vector<Value>> BodyRecords(const std::string& body) {
    auto parsed = ParseBodyObject(body);
    if (!parsed) {
        return std::nullopt;
    }
    const Value* registros = parsed->find("registros");
    // An empty array counts as a wrong shape, so callers never receive an empty vector.
    if (!registros || !registros->isArray() || registros->size() == 0) {
        return std::nullopt;
    }
    std::vector<Value> records;
    for (const Value& item : registros->items()) {
        // One item that is not an object rejects the whole body; it is not skipped.
        if (!item.isObject()) {
            return std::nullopt;
        }
        records.push_back(item);
    }
    return records;
}

Value Money(std::int64_t cents) {
    // RawNumber keeps the formatted text, so 1250 cents is written as 12.50 with both decimals
    // instead of a double such as 12.5.
    return Value::RawNumber(FormatAmountPoint(cents));
}

namespace {

// Ordering of list answers: numbers as numbers, Brazilian dates as dates, everything else as text.
int CompareValues(const Value* a, const Value* b) {
    // A missing or null value sorts before any present one: null against present gives 0 - 1 = -1,
    // and two nulls tie at 0.
    if (!a || a->isNull() || !b || b->isNull()) {
        return (a && !a->isNull()) - (b && !b->isNull());
    }
    if (a->isNumber() && b->isNumber()) {
        const double x = json::RealOf(a);
        const double y = json::RealOf(b);
        return (x > y) - (x < y);
    }
    if (a->isString() && b->isString()) {
        // Both strings must parse as Brazilian dates to be compared in time order; if either does
        // not, both fall through to the text comparison.
        auto x = ParseDateTimeBr(a->text());
        auto y = ParseDateTimeBr(b->text());
        if (x && y) {
            return (*x > *y) - (*x < *y);
        }
    }
    const std::string x = json::TextOf(a);
    const std::string y = json::TextOf(b);
    // A plain byte comparison, so upper case sorts before lower case and accented letters follow
    // their UTF-8 bytes.
    return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
}

void SortRecords(std::vector<Value>& records, const std::string& orderBy) {
    struct Term {
        std::string key;
        bool descending = false;
    };
    std::vector<Term> terms;
    std::string_view rest = orderBy;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        // Terms are split on commas; empty pieces, as in "a,,b", are skipped.
        std::string_view part = Trim(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (part.empty()) {
            continue;
        }
        Term term;
        // The key is everything before the first space. Only a following word equal to "desc" in
        // any case reverses the order; any other word, such as "asc", leaves it ascending.
        const auto space = part.find(' ');
        term.key = std::string(part.substr(0, space));
        if (space != std::string_view::npos) {
            term.descending = EqualsIgnoreCaseAscii(Trim(part.substr(space + 1)), "desc");
        }
        terms.push_back(term);
    }
    if (terms.empty()) {
        return;
    }
    // stable_sort keeps the input order of records that tie on every term, and a later term
    // decides only when all earlier terms tie.
    std::stable_sort(records.begin(), records.end(), [&](const Value& a, const Value& b) {
        for (const Term& term : terms) {
            // A record that lacks the key gives an absent value, which CompareValues places first.
            int order = CompareValues(a.at(term.key), b.at(term.key));
            if (order != 0) {
                return term.descending ? order > 0 : order < 0;
            }
        }
        return false;
    });
}

// Keeps only the dotted paths listed in `fields` ("usuario.usu_idpk, usuario.usu_nome").
Value Project(const Value& record, const std::string& fields) {
    Value out = Value::Object();
    std::string_view rest = fields;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        std::string_view path = Trim(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const Value* source = &record;
        Value* target = &out;
        // Source and output are walked together, one segment at a time; a segment missing from the
        // record, or a non-object on the way, ends the path without adding anything.
        while (!path.empty() && source && source->isObject()) {
            const auto dot = path.find('.');
            const std::string key(path.substr(0, dot));
            const Value* next = source->find(key);
            if (!next) {
                break;
            }
            if (dot == std::string_view::npos) {
                // A leaf is copied only once. With "usuario.usu_nome, usuario", the second path
                // finds usuario already in the output and adds nothing, so only usu_nome is kept.
                if (!target->find(key)) {
                    target->add(key, *next);
                }
                break;
            }
            Value* child = target->find(key);
            if (!child) {
                target->add(key, Value::Object());
                // add appends the new member, so the last member is the object just created and
                // the walk continues inside it.
                child = &target->members().back().value;
            }
            // A path that an earlier one already copied as a non-object leaf cannot be merged and
            // is dropped.
            if (!child->isObject()) {
                break;
            }
            source = next;
            target = child;
            path = path.substr(dot + 1);
        }
    }
    return out;
}

}  // namespace

// Ordering, paging, field selection and the optional total of every list answer.
Answer PagedList(std::vector<Value> records, const ApiCall& call) {
    SortRecords(records, Param(call, "orderby"));
    // The total is counted before paging, so total_registros reports every record and not only the
    // page.
    const std::size_t total = records.size();
    // A missing or unreadable start becomes 0 and a missing count 10. A negative start becomes 0,
    // a count of zero or less becomes 10, and the count is capped at 1000. For example,
    // registro_inicial=20 and qtde_registros=5000 over 25 records returns records 20 to 24.
    auto first = ParseInt32(Param(call, "registro_inicial")).value_or(0);
    auto count = ParseInt32(Param(call, "qtde_registros")).value_or(10);
    if (first < 0) {
        first = 0;
    }
    if (count <= 0) {
        count = 10;
    }
    count = std::min(count, 1000);
    const std::string fields = Param(call, "fields");
    Value registros = Value::Array();
    for (std::size_t i = static_cast<std::size_t>(first);
         i < total && registros.size() < static_cast<std::size_t>(count); ++i) {
        // records is owned here, so without a field list each record is moved into the page rather
        // than copied.
        registros.push(Trim(fields).empty() ? std::move(records[i]) : Project(records[i], fields));
    }
    Value body = Value::Object();
    body.add("status", "sucesso");
    // Only the exact value "S" adds the total; "s" or "true" do not.
    if (Param(call, "total_registros") == "S") {
        body.add("total_registros", static_cast<std::int64_t>(total));
    }
    body.add("registros", std::move(registros));
    return JsonAnswer(200, body);
}

}  // namespace quenbal::sandbox
