/*
 * Reads the configuration database through one TApi of the Firebase variant. get puts the
 * product's base URL in front of each relative endpoint. DownloadFile takes an absolute URL
 * instead, creates the target's folders and raises the time-outs before the transfer.
 */
#include "client/firebase.h"

#include <system_error>

#include "common/device.h"
#include "common/text.h"

namespace talvenor {

namespace {
constexpr int kTimeout = 20000;
constexpr int kDownloadTimeout = 60000;
}  // namespace

TFirebase::TFirebase(const std::string& url)
    : FApi(api::TApi::New(api::TApiVariant::Firebase, "", kTimeout, kTimeout)),
      FBaseUrl(url + "/Aplicativo/" + quenbal::ToUpperAscii(quenbal::GetProductName())) {}

TFirebase::~TFirebase() = default;

api::IResponsePtr TFirebase::get(const std::string& endpoint) {
    if (endpoint.empty()) {
        return nullptr;
    }
    return FApi->Get(FBaseUrl + endpoint);
}

api::IResponsePtr TFirebase::DownloadFile(const std::string& url, const std::filesystem::path& filePath) {
    if (filePath.has_parent_path()) {
        std::error_code error;
        // The error_code overload reports failure without throwing std::filesystem_error, so the
        // failure is rethrown as the api::TransportError callers already handle; folders that
        // already exist are not an error.
        std::filesystem::create_directories(filePath.parent_path(), error);
        if (error) {
            throw api::TransportError("Cannot create the folder of " + filePath.string() + ": " +
                                      error.message());
        }
    }
    FApi->SetTimeoutRequest(kDownloadTimeout);
    FApi->SetTimeoutResponse(kDownloadTimeout);
    FApi->SetSendTimeOut(kDownloadTimeout);
    return FApi->DownloadFile(url, filePath);
}

}  // namespace talvenor
