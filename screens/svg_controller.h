// Vector icons and pictures: an SVG file by name from the image bucket, cached under the program
// folder, recoloured to the brand colour and shown in an element.
#pragma once

#include <filesystem>
#include <string>

namespace quenbal::shell {
class TSvgImage;
}

namespace quenbal::screens {

// Clears `element`, then (for a non-empty name) shows the picture `fileName` with every
// "var(--kit-color-primary)" replaced by `color` (only when `color` is a valid #hex colour or
// colour name). A missing file is downloaded from the image bucket on a background task; a file
// that several elements ask for at once is downloaded once. Only a 2xx, non-empty answer that
// parses as SVG is kept, renamed into place whole. A later call for the same element wins over an
// earlier one that answers late, and an element that is gone by then is left alone. Call on the
// interface thread; returns at once.
void LoadSVGImage(shell::TSvgImage* element, const std::string& fileName, const std::string& color);

// Where the pictures are cached: the program folder's images/SVG/, or $XDG_CACHE_HOME/quenbal/
// images/SVG/ (~/.cache/...) when the program folder cannot be written. Created when missing.
std::filesystem::path SvgCacheFolder();

// Background downloads still running (tests wait for none).
int SvgDownloadsRunning();

}  // namespace quenbal::screens
