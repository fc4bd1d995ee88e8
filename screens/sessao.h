// The signed-in session as the screens keep it in the local database: written after a login the
// platform accepted, wiped at logout.
#pragma once

#include <string>

#include "client/responses.h"

namespace quenbal {
class TDm;
}

namespace quenbal::screens {

using TRespostaLogin = talvenor::response::login::logar::TResponseClassLogin;

// Writes the user, the company links, their companies and permissions of `answer` in one
// transaction, then loads the session. The password is kept scrambled (the front end's links log in
// with it); the user is logged in at the next start only with "Lembrar meu login". The rows of another user
// are wiped first, as are all rows when the login is not remembered; the company the same user had chosen
// stays chosen. Throws store::DatabaseError when the rows cannot be written (nothing is left half written).
// Runs on a background task.
void SalvarLogin(TDm& dm, const TRespostaLogin& answer, const std::string& senha, bool lembrar);

// Ends the session: on the platform (the token), this device's push registrations, and the local
// session tables. Answers the e-mail of the user who left. Runs on a background task.
std::string EncerrarSessao(TDm& dm);

}  // namespace quenbal::screens
