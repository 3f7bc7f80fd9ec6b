#include "playback.h"

namespace corvanite {

bool PlaybackModel::Report(PlayerReport report)
{
    PlaybackStatus next = PlaybackStatus::Stopped;
    if (report == PlayerReport::Playing)
        next = PlaybackStatus::Playing;
    else if (report == PlayerReport::Paused)
        next = PlaybackStatus::Paused;
    const bool changed = next != m_status;
    m_status = next;
    return changed;
}

bool PlaybackModel::ReportLength(std::int64_t lengthMs)
{
    const std::int64_t known = lengthMs > 0 ? lengthMs : -1;
    const bool changed = known != m_length;
    m_length = known;
    return changed;
}

bool PlaybackModel::Opened()
{
    return ReportLength(-1);
}

} // namespace corvanite
