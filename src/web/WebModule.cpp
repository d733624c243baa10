/*
 * Hands out the web frame and home page factories through one exported function.
 */
#include "web/HomePageView.h"
#include "web/UFrameWebBrowser.h"

namespace {

TWebFrame* newFrame(QWidget* owner, std::shared_ptr<const TOpenedApplication> document)
{
    return new TFrameWebBrowser(owner, std::move(document));
}

TWebHomePage* newHomePage(QWidget* parent) { return new THomePageView(parent); }

const TWebParts g_parts{newFrame, newHomePage, AdmitWebHomePage};

} // namespace

// C linkage keeps the symbol name unmangled; the returned table is static, so callers must not
// free it.
extern "C" __attribute__((visibility("default"))) const TWebParts* corvane_web_parts() { return &g_parts; }
