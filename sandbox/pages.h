// The sandbox's HTML pages, filled from templates in resources/sandbox/pages/.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "sandbox/platform.h"

namespace quenbal::sandbox {

using ::quenbal::HtmlEscape;
// Replaces every {{name}} of the template with its (already escaped) value.
std::string FillTemplate(std::string text, const std::map<std::string, std::string>& values);

// The payer simulator: every charge with its status, and buttons to pay or refund.
std::string PayerPage(const std::filesystem::path& pagesDir, const std::vector<ChargeSummary>& charges);
// The page a charge's sharing link opens.
std::string ChargePage(const std::filesystem::path& pagesDir, const ChargeSummary& charge);
// The stand-in for the web front end the program links to.
std::string PortalPage(const std::filesystem::path& pagesDir);

}  // namespace quenbal::sandbox
