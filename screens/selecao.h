// What the selection and profile panels of the charge screen do with the session and the
// platform, without their widgets: the signed-in user's companies, a company's financial accounts
// and users, the confirmations written to the local database, the permission that shows the
// administrative buttons, and the profile's links into the front end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quenbal {
class TDm;
}

namespace quenbal::screens {

struct TEmpresaItem {
    std::int64_t useIdpk = 0;  // the company link
    std::int64_t empresaIdpk = 0;
    std::string razaoSocial;  // emp_nome_razaosocial
    std::string documento;    // FormatCpfCnpj(emp_cnpj_cpf)
};

struct TContaItem {
    std::string fcoIdpk;
    std::string empresaIdpk;
    std::string filialIdpk;
    std::string tipo;       // "B", "P", anything else
    std::string descricao;  // fco_descricao
    // "Conta Bancária" (B), "Conta Quenbal" (P), "Conta Caixa" (else).
    std::string TipoTexto() const;
};

struct TUsuarioItem {
    std::string usuIdpk;  // empty for "Todos os usuários"
    std::string nome;
    std::string email;  // what tells two users of the same name apart on their card
};

// A list from the platform: whether it answered, whether with "sucesso", its message (the
// platform's, or a fixed text when that is blank), and the items.
template <class T>
struct TListaPlataforma {
    bool sucesso = false;
    std::string mensagem;
    std::vector<T> itens;
};

// The signed-in user's company links (never another user's), in the database's order. Reads the
// local database; throws store::DatabaseError.
std::vector<TEmpresaItem> ListarEmpresas(TDm& dm);

// Makes `useIdpk` the user's selected company link (one transaction: every link of this user "N",
// this one "S") and reloads the session. Throws store::DatabaseError (nothing changed then), also
// when nobody is signed in or the link is not one of the signed-in user's.
void ConfirmarEmpresa(TDm& dm, std::int64_t useIdpk);

// Every financial account of the company from the platform, ordered by type: the pages are asked
// for one after the other until a short one. A failure of any page carries the platform's message
// or "Não foi possível carregar as contas financeiras." and no account.
TListaPlataforma<TContaItem> ListarContas(TDm& dm, const std::string& empresaIdpk);

// Makes `conta` the company's only selected account (one transaction: the company's rows deleted,
// this one written with conta_selecionada "S") and reopens the session's account query. Throws
// store::DatabaseError (nothing changed then).
void ConfirmarConta(TDm& dm, const TContaItem& conta);

// Every user of the company from the platform (page after page, as the accounts), "Todos os
// usuários" first. A failure of any page carries the platform's message or "Não foi possível
// carregar a lista de usuários." and no user.
TListaPlataforma<TUsuarioItem> ListarUsuarios(TDm& dm, const std::string& empresaIdpk);

// The session's user may see the administrative panel and the statement (FINTECH_ADMINISTRATIVO
// granted, upp_permissao 1, in the selected company).
bool TemPermissaoAdministrativa(TDm& dm);

// The profile's links, logged in on the way (the front end's base address, the session's e-mail and
// password): "/setting/profile", and "extrato-pix" from yesterday to today; nothing else goes in the
// link. Empty when the base address may not carry the password (see MayCarryCredentials).
std::string LinkPerfil(TDm& dm);
std::string LinkExtrato(TDm& dm);

}  // namespace quenbal::screens
