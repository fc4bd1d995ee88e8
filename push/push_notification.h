// This device's push token on the platform: registered for every company link of the logged-in
// user after a login, removed at logout. On the desktop there is no push service, so the token
// (TDm::pushNotificationToken) is empty unless something sets it: nothing is registered then, and
// only registrations recorded earlier are removed.
#pragma once

namespace quenbal {
class TDm;
}

namespace quenbal::push {

// Registers the token for each company link of the session's user that has no registration with
// this token yet (a registration under an older token is removed first), and records each
// registration the platform accepted in usuario_empresa_push_notification. Reads the links with a
// query of its own: the session's selected company never moves. Failures are silent. Runs on a
// background task.
void PushNotificationRegistrarServidor(TDm& dm);

// Removes every registration recorded in usuario_empresa_push_notification from the platform, each
// with the token stored in its row (also when no token is held in memory, as after a restart before
// the push service reports one), and deletes locally only the rows whose removal the platform
// accepted; a row without a token is only deleted. Runs on a background task.
void PushNotificationRemoverServidor(TDm& dm);

}  // namespace quenbal::push
