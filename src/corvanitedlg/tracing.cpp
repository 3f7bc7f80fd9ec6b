#include "tracing.h"

Q_LOGGING_CATEGORY(lcEngineTrace, "corvanite.engine.trace", QtInfoMsg)
