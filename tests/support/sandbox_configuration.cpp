/*
 * Writes the start-up configuration for a sandbox run, with every endpoint at the given URL.
 */
#include "tests/support/sandbox_configuration.h"

#include "common/json.h"
#include "common/json_helpers.h"

namespace quenbal::test {

void WriteSandboxConfiguration(const std::filesystem::path& folder, const std::string& platformUrl,
                               const std::string& printer) {
    json::Value endpoints = json::Value::Object();
    endpoints.add("api_sandbox", platformUrl)
        .add("config_db", platformUrl)
        .add("image_bucket", platformUrl + "/images/");
    json::Value config = json::Value::Object();
    config.add("ambiente", "S").add("impressora", printer).add("endpoints", endpoints);
    WriteTextFile(folder / "Configuration.json", json::WriteCompact(config));
}

}  // namespace quenbal::test
