/*
 * Asks the workspace for the frontmost application and hands back its icon, or an empty image when
 * either is missing.
 */
#include "pipeline/notch/LogoFetcher.h"

#include "platform/workspace/Workspace.h"

namespace tarrow {

QImage LogoFetcher::frontmostAppLogo(Workspace& workspace)
{
    const auto app = workspace.frontmostApplication();
    if (!app || app->icon.isNull()) return {};
    return app->icon;
}

} // namespace tarrow
