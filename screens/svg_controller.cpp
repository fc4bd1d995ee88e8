#include "screens/svg_controller.h"

#include <unistd.h>

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QSvgRenderer>
#include <QUrl>
#include <atomic>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "client/communication.h"
#include "common/endpoints.h"
#include "common/folders.h"
#include "common/json_helpers.h"
#include "common/log.h"
#include "common/open.h"
#include "common/text.h"
#include "shell/elements.h"
#include "shell/thread.h"

namespace quenbal::screens {

namespace fs = std::filesystem;
using namespace talvenor::api;

namespace {

// The placeholder the bucket's pictures use for the brand colour.
constexpr std::string_view kBrandToken = "var(--kit-color-primary)";
// The element's property holding the number of its latest request.
constexpr const char* kRequestProperty = "quenbalSvgRequest";
// Pictures are small; an answer larger than this is not an icon and is not kept.
constexpr std::uintmax_t kMaxPictureBytes = 4u * 1024u * 1024u;
constexpr int kTimeoutMs = 20000;

std::atomic<int> gRunning{0};
// Numbers the requests; read and written on the interface thread only.
quint64 gLastRequest = 0;

// Downloads under way, by target file: whoever asks for a file that is being downloaded waits for
// that download instead of starting another.
std::mutex gInFlightMutex;
std::map<fs::path, std::shared_future<void>> gInFlight;

bool IsHexDigits(std::string_view text) {
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// Only a plain colour may go into the picture's text: "#" with 3, 6 or 8 hex digits, or a colour
// name. Anything else ("red;", a quote, markup) would change what the picture says.
bool IsValidColor(std::string_view color) {
    if (color.starts_with('#')) {
        const std::string_view digits = color.substr(1);
        return (digits.size() == 3 || digits.size() == 6 || digits.size() == 8) && IsHexDigits(digits);
    }
    if (color.empty()) {
        return false;
    }
    for (const char c : color) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return false;
        }
    }
    return QColor::isValidColorName(QLatin1StringView(color.data(), static_cast<qsizetype>(color.size())));
}

bool HasPicture(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0 && !ec;
}

bool IsSvgFile(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size == 0 || size > kMaxPictureBytes) {
        return false;
    }
    QSvgRenderer renderer;
    return renderer.load(QByteArray::fromStdString(ReadBinaryFile(file))) && renderer.isValid();
}

// The name as one line of standard error: control characters become "?".
std::string Printable(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) {
            c = '?';
        }
    }
    return text;
}

// A name of its own beside `file` for the download in progress: hidden, and unique to this
// process and download.
fs::path TemporaryBeside(const fs::path& file) {
    static std::atomic<unsigned> counter{0};
    return file.parent_path() / ("." + file.filename().string() + "." + std::to_string(::getpid()) + "." +
                                 std::to_string(++counter) + ".part");
}

// The folder if it exists (created when missing) and this user may write into it; empty otherwise.
fs::path Usable(const fs::path& folder, bool ownerOnly) {
    std::error_code ec;
    if (ownerOnly) {
        CreateOwnerOnlyFolders(folder);
    } else {
        fs::create_directories(folder, ec);
    }
    if (!fs::is_directory(folder, ec) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        return {};
    }
    return folder / "";
}

fs::path UserCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && fs::path(xdg).is_absolute()) {
        return fs::path(xdg);
    }
    const char* home = std::getenv("HOME");
    return (home != nullptr && *home != '\0' ? fs::path(home) : fs::temp_directory_path()) / ".cache";
}

// Downloads `url` into `file` through a temporary file beside it: the file appears whole, and
// only when the answer was a 2xx, non-empty SVG picture.
void Fetch(const std::string& url, const std::string& name, const fs::path& file) {
    const fs::path temporary = TemporaryBeside(file);
    std::string failure;
    try {
        const std::shared_ptr<TApi> api = TApi::New(TApiVariant::Resource, "", kTimeoutMs, kTimeoutMs);
        api->SetSecureProtocols(SSL3 | TLS12);
        const IResponsePtr answer = api->DownloadFile(url, temporary);
        const THttpResponse* http = answer ? answer->GetResponse() : nullptr;
        std::error_code ec;
        if (http == nullptr) {
            failure = "no answer";
        } else if (http->StatusCode < 200 || http->StatusCode >= 300) {
            failure = "HTTP " + std::to_string(http->StatusCode);
        } else if (!IsSvgFile(temporary)) {
            failure = "not an SVG picture";
        } else if (fs::rename(temporary, file, ec); ec) {
            failure = "cannot be kept: " + ec.message();
        }
    } catch (...) {
        log::CaughtException("picture download");
        failure = "failed";
    }
    if (!failure.empty()) {
        std::error_code ec;
        fs::remove(temporary, ec);
        log::Warning("picture " + Printable(name) + " not downloaded: " + failure);
    }
}

// Makes sure `file` is there if the bucket has it: downloads it, or waits for the download of it
// that is already under way.
void Download(const std::string& bucket, const std::string& name, const fs::path& file) {
    std::promise<void> finished;
    std::shared_future<void> other;
    {
        std::lock_guard lock(gInFlightMutex);
        // Checked again here: a download that ended since the first look has put the file in place
        // before leaving the registry.
        if (HasPicture(file)) {
            return;
        }
        if (const auto found = gInFlight.find(file); found != gInFlight.end()) {
            other = found->second;
        } else {
            gInFlight.emplace(file, finished.get_future().share());
        }
    }
    if (other.valid()) {
        other.wait();
        return;
    }
    // Whatever happens, the registry entry goes and the waiters wake.
    struct Release {
        const fs::path& file;
        std::promise<void>& finished;
        ~Release() {
            {
                std::lock_guard lock(gInFlightMutex);
                gInFlight.erase(file);
            }
            finished.set_value();
        }
    } release{file, finished};
    const QByteArray encoded = QUrl::toPercentEncoding(QString::fromStdString(name));
    Fetch(bucket + encoded.toStdString(), name, file);
}

struct TRequest {
    QPointer<shell::TSvgImage> element;
    quint64 number = 0;
    std::string name;
    std::string color;  // valid, or empty: no recolouring
    std::string bucket;
};

struct TResult {
    bool ok = false;
    QString text;
};

void Load(const TRequest& request, TResult& result) {
    const fs::path folder = SvgCacheFolder();
    if (folder.empty()) {
        log::Warning("no folder to keep pictures in");
        return;
    }
    const fs::path file = folder / request.name;
    if (!HasPicture(file)) {
        if (request.bucket.empty()) {
            return;
        }
        Download(request.bucket, request.name, file);
        if (!HasPicture(file)) {
            return;
        }
    }
    std::string text = ReadTextFile(file);
    if (!request.color.empty()) {
        text = ReplaceAll(std::move(text), kBrandToken, request.color);
    }
    result.text = QString::fromStdString(text);
    result.ok = true;
}

}  // namespace

void LoadSVGImage(shell::TSvgImage* element, const std::string& fileName, const std::string& color) {
    if (element == nullptr) {
        return;
    }
    element->setSource(QString());
    // Every call counts, the ones that show nothing too: an earlier request that answers late
    // must not bring back a picture this call removed.
    const quint64 number = ++gLastRequest;
    element->setProperty(kRequestProperty, QVariant::fromValue(number));
    if (fileName.empty()) {
        return;
    }
    std::string name = SafeFileName(fileName);
    if (name.empty()) {
        return;
    }
    auto request = std::make_shared<TRequest>();
    request->element = element;
    request->number = number;
    request->name = std::move(name);
    request->color = IsValidColor(color) ? color : std::string();
    request->bucket = CurrentEndpoints().imageBucket;
    auto result = std::make_shared<TResult>();

    ++gRunning;
    shell::TMyThread::Anonymous([request, result] { Load(*request, *result); },
                                [request, result] {
                                    --gRunning;
                                    shell::TSvgImage* target = request->element.data();
                                    if (target == nullptr || !result->ok ||
                                        target->property(kRequestProperty).toULongLong() != request->number) {
                                        return;
                                    }
                                    target->setSource(result->text);
                                });
}

fs::path SvgCacheFolder() {
    const fs::path program = Usable(ProgramFolder() / "images" / "SVG", false);
    if (!program.empty()) {
        return program;
    }
    return Usable(UserCacheFolder() / "quenbal" / "images" / "SVG", true);
}

int SvgDownloadsRunning() {
    return gRunning.load();
}

}  // namespace quenbal::screens
