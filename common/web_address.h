// Web addresses as the program decides on them: which scheme and host an address names, and
// whether it may carry a password or a token (https, or plain http to this machine only).
#pragma once

#include <string>
#include <string_view>

namespace quenbal {

// The pieces of an address decided on: the scheme in lower case and the host as
// written (IPv6 with its brackets), lower case as well. `ok` is false when the address has no
// "scheme://host" start or its authority holds anything a browser could read differently.
struct WebAddress {
    bool ok = false;
    std::string scheme;
    std::string host;
    bool hasUserInfo = false;
};

WebAddress SplitWebAddress(std::string_view url);
// "127.0.0.1", "localhost" or "[::1]" (a host as SplitWebAddress gives it).
bool IsThisMachine(const std::string& host);
// https, or http to this machine; never an address with a user part.
bool MayCarryCredentials(std::string_view url);

}  // namespace quenbal
