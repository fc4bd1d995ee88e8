// The environment of the real program in the whole-process tests on a virtual X server: that
// display, debug lines (they say when the program is ready for the next keys) and every folder of
// the program inside the test's own folder.
#pragma once

#include <QProcessEnvironment>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quenbal::e2e {

inline QProcessEnvironment ProgramEnvironment(const std::filesystem::path& dir, const std::string& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const std::vector<std::pair<const char*, std::string>> values = {
        {"DISPLAY", display},
        {"QT_QPA_PLATFORM", "xcb"},
        {"QUENBAL_LOG", "debug"},
        {"QUENBAL_PROGRAM_DIR", (dir / "programa").string()},
        {"QUENBAL_TEST_PRINTER_DIR", (dir / "impressora").string()},
        {"XDG_DATA_HOME", (dir / "dados").string()},
        {"XDG_CONFIG_HOME", (dir / "config").string()},
        {"XDG_CACHE_HOME", (dir / "cache").string()},
        {"HOME", (dir / "home").string()}};
    for (const auto& [name, value] : values) {
        env.insert(QString::fromLatin1(name), QString::fromStdString(value));
    }
    return env;
}

}  // namespace quenbal::e2e
