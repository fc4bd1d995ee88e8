#include "common/web_address.h"

#include "common/text.h"

namespace quenbal {

namespace {

bool IsSchemeChar(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) {
        return letter;
    }
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

WebAddress SplitWebAddress(std::string_view url) {
    WebAddress out;
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return out;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        if (!IsSchemeChar(url[i], i == 0)) {
            return out;
        }
    }
    out.scheme = ToLowerAscii(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) {
        return out;
    }
    rest.remove_prefix(2);
    // Browsers end the authority at a backslash as well as at "/", "?" and "#".
    const std::size_t end = rest.find_first_of("/\\?#");
    std::string_view authority = rest.substr(0, end);
    // Blanks and control characters are dropped or read in different ways by different programs:
    // an authority holding any of them is not trusted.
    for (const char c : authority) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
            return out;
        }
    }
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        out.hasUserInfo = true;
        authority.remove_prefix(at + 1);
    }
    std::string_view host;
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return out;
        }
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(':')) {
                return out;
            }
            port = after.substr(1);
        }
    } else {
        const std::size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) {
            port = authority.substr(portColon + 1);
        }
    }
    // An empty port after ":" is allowed by the URL rules; anything else must be a number.
    if (host.empty() || (!port.empty() && !IsDigits(port))) {
        return out;
    }
    out.host = ToLowerAscii(host);
    out.ok = true;
    return out;
}

bool IsThisMachine(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

bool MayCarryCredentials(std::string_view url) {
    const WebAddress address = SplitWebAddress(url);
    // A user part in the address ("http://127.0.0.1@elsewhere") only serves to mislead.
    if (!address.ok || address.hasUserInfo) {
        return false;
    }
    if (address.scheme == "https") {
        return true;
    }
    return address.scheme == "http" && IsThisMachine(address.host);
}

}  // namespace quenbal
