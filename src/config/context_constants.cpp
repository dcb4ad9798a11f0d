#include "src/config/context_constants.h"

namespace kt::config {

// The page host is a build setting (KESTRIN_PAGE_HOST): a release build
// names the maker's web site.
const ContextConstants kContextConstants{
    .package_version = "1.0.0",
    .development_location = "http://localhost:1420/",
    .page_location = "https://" KESTRIN_PAGE_HOST "/tool/index.html",
    .window_pattern = "main",
};

}  // namespace kt::config
