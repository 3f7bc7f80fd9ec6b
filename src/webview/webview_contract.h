// What the web view module and its loader (CExplorer1) agree on. The module's
// widget offers, through Qt's meta-object system: Q_INVOKABLE navigate(QUrl),
// the properties showsFallback and pageTitle, and the signal settled().
#pragma once

namespace webview {

inline constexpr char kModuleFile[] = "libcorvanite_webview.so";
inline constexpr char kFactorySymbol[] = "corvanite_create_web_view";
// How long a page may take before the module's own page replaces it.
inline constexpr int kLoadTimeoutMs = 8000;

} // namespace webview
