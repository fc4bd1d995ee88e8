/*
 * Builds the sandbox's HTML pages by reading a template file from the pages directory and
 * substituting {{name}} placeholders. Template supplies the text, or a short error page when the
 * read gives empty text, and FillTemplate swaps in values the callers have already escaped.
 * PayerPage renders one table row per charge, with pay or refund forms whose posts go to
 * /sandbox/pay/ and /sandbox/refund/. ChargePage fills one charge's details, and PortalPage serves
 * its template as read.
 */
#include "sandbox/pages.h"

#include "common/formatting.h"
#include "common/json_helpers.h"

namespace quenbal::sandbox {

// Scans left to right: text before each {{ is copied, the name between {{ and }} is looked up, and
// scanning resumes after the }}. A name with no value is dropped, so "Total: {{total}} {{x}}" with
// only total→"3" gives "Total: 3 ". A {{ with no later }} ends the scan and is copied as it stands
// with the rest of the text. Values are inserted unescaped.
std::string FillTemplate(std::string text, const std::map<std::string, std::string>& values) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = text.find("{{", pos);
        // When there is no {{, close is npos too, so the one test below covers both cases.
        const std::size_t close = open == std::string::npos ? open : text.find("}}", open + 2);
        if (close == std::string::npos) {
            out.append(text, pos, std::string::npos);
            return out;
        }
        out.append(text, pos, open - pos);
        auto it = values.find(text.substr(open + 2, close - open - 2));
        if (it != values.end()) {
            out += it->second;
        }
        pos = close + 2;
    }
}

namespace {

// When reading the file gives empty text, a short page naming the escaped template name is
// returned instead, so callers always get HTML.
std::string Template(const std::filesystem::path& pagesDir, const char* name) {
    std::string text = ReadTextFile(pagesDir / name);
    if (text.empty()) {
        text = "<!doctype html><meta charset=\"utf-8\"><p>Página indisponível: modelo " + HtmlEscape(name) +
               " não encontrado.</p>";
    }
    return text;
}

std::string MoneyText(std::int64_t cents) {
    return "R$ " + FormatMoney(static_cast<double>(cents) / 100.0);
}

// Maps a status to the CSS class of its badge; any status other than Liquidado or Devolvido,
// unknown ones included, gets "aguardando".
std::string StatusClass(const std::string& status) {
    if (status == "Liquidado") {
        return "pago";
    }
    if (status == "Devolvido") {
        return "devolvido";
    }
    return "aguardando";
}

}  // namespace

std::string PayerPage(const std::filesystem::path& pagesDir, const std::vector<ChargeSummary>& charges) {
    std::string rows;
    int waiting = 0;
    for (const ChargeSummary& c : charges) {
        const std::string id = std::to_string(c.idpk);
        std::string action;
        // Only waiting charges get a Pagar form and only settled ones get a Devolver form; a
        // refunded charge's last cell stays empty.
        if (c.status == "Aguardando") {
            ++waiting;
            action = "<form method=\"post\" action=\"/sandbox/pay/" + id +
                     "\"><button class=\"pagar\" type=\"submit\">Pagar</button></form>";
        } else if (c.status == "Liquidado") {
            action = "<form method=\"post\" action=\"/sandbox/refund/" + id +
                     "\"><button class=\"devolver\" type=\"submit\">Devolver</button></form>";
        }
        rows += "<tr><td class=\"num\">" + id + "</td><td>" + HtmlEscape(c.data) + "</td><td>" +
                HtmlEscape(c.empresa) + "<div class=\"sub\">" + HtmlEscape(c.conta) + "</div></td><td>" +
                HtmlEscape(c.usuario) + "</td><td>" + HtmlEscape(c.descricao) + "</td><td class=\"num\">" +
                HtmlEscape(MoneyText(c.cents)) + "</td><td><span class=\"status " + StatusClass(c.status) +
                "\">" + HtmlEscape(c.status) + "</span><div class=\"sub\">" + HtmlEscape(c.pagador) +
                "</div></td><td><a href=\"/cobranca/" + id + "\">ver</a></td><td>" + action + "</td></tr>\n";
    }
    // The placeholder spans the nine cells that each charge row has.
    if (rows.empty()) {
        rows = "<tr><td colspan=\"9\" class=\"vazio\">Nenhuma cobrança.</td></tr>";
    }
    // "total" counts every charge passed in, while "aguardando" counts only those still waiting.
    return FillTemplate(Template(pagesDir, "index.html"), {{"linhas", rows},
                                                           {"total", std::to_string(charges.size())},
                                                           {"aguardando", std::to_string(waiting)}});
}

// Every text value is escaped here; idpk is a number and status_classe comes from StatusClass's
// three fixed names, so neither needs it.
std::string ChargePage(const std::filesystem::path& pagesDir, const ChargeSummary& c) {
    return FillTemplate(Template(pagesDir, "cobranca.html"), {{"idpk", std::to_string(c.idpk)},
                                                              {"empresa", HtmlEscape(c.empresa)},
                                                              {"valor", HtmlEscape(MoneyText(c.cents))},
                                                              {"descricao", HtmlEscape(c.descricao)},
                                                              {"status", HtmlEscape(c.status)},
                                                              {"status_classe", StatusClass(c.status)},
                                                              {"data", HtmlEscape(c.data)},
                                                              {"hash", HtmlEscape(c.hash)},
                                                              {"qrcode", HtmlEscape(c.linkQrcode)}});
}

// No FillTemplate call is made, so any {{...}} in portal.html is served literally.
std::string PortalPage(const std::filesystem::path& pagesDir) {
    return Template(pagesDir, "portal.html");
}

}  // namespace quenbal::sandbox
