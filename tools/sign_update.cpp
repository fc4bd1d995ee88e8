// Signs an update record for publishing: the release's private key never enters the repository or
// the program, so records are signed where that key is kept, with this tool.
//
//   quenbal-sign-update --key FILE --version N --url URL --file DOWNLOAD [--mandatory]
//
// FILE holds the raw 32-byte Ed25519 private key in base64. The record goes to standard output as
// JSON: its "versao", "url", "sha256" (of DOWNLOAD), "obrigatoria" and "assinatura".
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "common/digest.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "common/update_signature.h"

namespace {

constexpr const char* kUsage =
    "usage: quenbal-sign-update --key FILE --version N --url URL --file DOWNLOAD [--mandatory]\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "quenbal-sign-update: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace quenbal;
    std::string keyFile;
    std::string version;
    std::string url;
    std::string download;
    bool mandatory = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--mandatory") {
            mandatory = true;
            continue;
        }
        if (value == nullptr) {
            return Fail("missing value for " + arg);
        }
        ++i;
        if (arg == "--key") {
            keyFile = value;
        } else if (arg == "--version") {
            version = value;
        } else if (arg == "--url") {
            url = value;
        } else if (arg == "--file") {
            download = value;
        } else {
            return Fail("unknown option " + arg);
        }
    }
    if (keyFile.empty() || version.empty() || url.empty() || download.empty()) {
        return Fail("--key, --version, --url and --file are required");
    }
    try {
        const std::string key(Trim(ReadBinaryFile(keyFile)));
        json::Value record = json::Value::Object();
        record.add("versao", version)
            .add("url", url)
            .add("sha256", Sha256Hex(ReadBinaryFile(download)))
            .add("obrigatoria", mandatory ? "S" : "N");
        const std::string signature = SignUpdateRecord(record, key);
        if (signature.empty()) {
            return Fail(
                "the key file does not hold a raw Ed25519 private key in base64, or a value holds a line "
                "break");
        }
        record.add("assinatura", signature);
        std::printf("%s\n", json::WriteCompact(record).c_str());
        return 0;
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}
