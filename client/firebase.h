// Client of the configuration database, which publishes under one node per product the local
// database's schema descriptions and the program's update records. Read only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "client/communication.h"

namespace talvenor {

class TFirebase {
  public:
    // `url` is the service's endpoint; everything is read under url + "/Aplicativo/" + the product
    // name in upper case.
    explicit TFirebase(const std::string& url);
    virtual ~TFirebase();

    // GET base + endpoint (a path ending in ".json"); the service answers "null" where nothing is
    // stored. Nothing for an empty endpoint. Transport failures throw api::TransportError.
    virtual api::IResponsePtr get(const std::string& endpoint);
    // Downloads the absolute `url` into `filePath` (folders created) with 60 s time-outs.
    virtual api::IResponsePtr DownloadFile(const std::string& url, const std::filesystem::path& filePath);

    const std::string& BaseUrl() const { return FBaseUrl; }

  private:
    std::shared_ptr<api::TApi> FApi;
    std::string FBaseUrl;
};

}  // namespace talvenor
