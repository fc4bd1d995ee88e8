/*
 * Copies the shipped start-up folder into the user's folder, and reads, creates and rewrites
 * Configuration.json. LoadLocalConfiguration either writes FirstStartConfigurationText or parses
 * the existing file. RewriteConfiguration, which SavePrinterChoice uses, parses the file, lets the
 * caller edit it and writes it back whole through WritePrivateFile. Copy problems go to the
 * ProblemSink, and load problems go into LocalConfiguration::problem.
 */
#include "common/startup.h"

#include <system_error>

#include "common/json_helpers.h"
#include "common/private_file.h"
#include "common/text.h"

namespace quenbal {

namespace fs = std::filesystem;

namespace {

void CopyFolder(const fs::path& source, const fs::path& target, const ProblemSink& report, int& copied) {
    std::error_code ec;
    fs::directory_iterator it(source, ec), end;
    if (ec) {
        if (report) {
            report("cannot list " + source.string() + ": " + ec.message());
        }
        return;
    }
    // A failing step of the listing quietly ends the copy of this folder; the entries already
    // copied stay.
    for (; it != end; it.increment(ec)) {
        if (ec) {
            break;
        }
        const fs::path from = it->path();
        const fs::path to = target / from.filename();
        // Sub-folders are created and entered even when they already exist, so files missing from
        // inside an existing folder are still copied.
        if (it->is_directory(ec)) {
            fs::create_directories(to, ec);
            if (fs::is_directory(to, ec)) {
                CopyFolder(from, to, report, copied);
            } else if (report) {
                report("cannot create " + to.string());
            }
            continue;
        }
        // An existing target is never replaced. skip_existing below also covers a file that
        // appears between this check and the copy: that copy returns false without an error, so it
        // is not reported.
        if (fs::exists(to, ec)) {
            continue;
        }
        // The target folder is made only when a file is about to land in it, so an empty source
        // folder leaves no folder behind.
        fs::create_directories(target, ec);
        if (fs::copy_file(from, to, fs::copy_options::skip_existing, ec)) {
            ++copied;
        } else if (ec && report) {
            report("cannot copy " + from.string() + ": " + ec.message());
        }
    }
}

}  // namespace

int CopyStartUpFolder(const fs::path& source, const fs::path& target, const ProblemSink& report) {
    int copied = 0;
    std::error_code ec;
    if (fs::is_directory(source, ec)) {
        CopyFolder(source, target, report, copied);
    }
    return copied;
}

std::string FirstStartConfigurationText(std::string_view printerTitle) {
    json::Value object = json::Value::Object();
    object.add("ambiente", "P");
    // ambiente_tipos only lists the accepted values for a person editing the file;
    // LoadLocalConfiguration reads only ambiente and impressora.
    object.add("ambiente_tipos", "[\"S = Sandbox\" ou \"P = Producao\"]");
    object.add("impressora", printerTitle);
    return json::WriteCompact(object);
}

bool IsSandboxEnvironment(std::string_view ambiente) {
    // Only the first character counts: "Sandbox" and "s" mean the sandbox, while "P" and an empty
    // text mean production.
    return !ambiente.empty() && (ambiente.front() == 's' || ambiente.front() == 'S');
}

LocalConfiguration LoadLocalConfiguration(const fs::path& configurationFolder,
                                          const std::string& defaultPrinterTitle) {
    LocalConfiguration config;
    const fs::path file = configurationFolder / kConfigurationFileName;
    std::error_code ec;
    // A missing file means a first start. Production and the default printer are used even when
    // writing the new file fails, which only fills in problem.
    if (!fs::exists(file, ec)) {
        config.ambiente = "P";
        config.impressora = defaultPrinterTitle;
        config.created = true;
        try {
            WritePrivateFile(file, FirstStartConfigurationText(defaultPrinterTitle));
        } catch (const std::exception& e) {
            config.problem =
                std::string("Não foi possível criar ") + kConfigurationFileName + ": " + e.what();
        }
        return config;
    }
    std::string text;
    try {
        text = ReadTextFile(file);
    } catch (const std::exception& e) {
        config.problem = "Não foi possível ler " + file.string() + ": " + e.what();
    }
    // A read failure leaves text empty, so the parse below fails as well. The file is then marked
    // unreadable, and the read problem is kept as its message.
    auto parsed = json::Parse(text);
    if (!parsed || !parsed->isObject()) {
        // Which environment was meant cannot be told: nothing may run against either one.
        config.unreadable = true;
        if (config.problem.empty()) {
            config.problem = "Não foi possível ler " + file.string() + ": não é um objeto JSON válido";
        }
        config.problem += ". Corrija o arquivo ou apague-o para que um novo seja criado.";
        config.ambiente = "P";
        config.impressora = defaultPrinterTitle;
        return config;
    }
    config.ambiente = JsonGetString(&*parsed, "ambiente");
    config.impressora = JsonGetString(&*parsed, "impressora");
    config.document = std::move(parsed);
    return config;
}

bool RewriteConfiguration(const fs::path& configurationFolder,
                          const std::function<void(json::Value&)>& change) {
    const fs::path file = configurationFolder / kConfigurationFileName;
    auto parsed = json::Parse(ReadTextFile(file));
    if (!parsed || !parsed->isObject()) {
        return false;
    }
    change(*parsed);
    // A crash in the middle leaves the old file, never half of the new one.
    WritePrivateFile(file, json::WriteCompact(*parsed));
    return true;
}

bool SavePrinterChoice(const fs::path& configurationFolder, std::string_view printerTitle) {
    return RewriteConfiguration(configurationFolder, [printerTitle](json::Value& document) {
        if (json::Value* existing = document.find("impressora")) {
            *existing = json::Value(printerTitle);
        } else {
            document.add("impressora", json::Value(printerTitle));
        }
    });
}

int FindPrinterByTitle(const std::vector<std::string>& titles, std::string_view title) {
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (titles[i] == title) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace quenbal
