// The debug trace of engine events: off by default; shown with
// QT_LOGGING_RULES="corvanite.engine.trace.debug=true".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEngineTrace)
