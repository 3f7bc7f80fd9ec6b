// Resource and control identifiers; the names every window uses.
#pragma once

namespace res {

inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDD_DIALOG_AD = 129;
inline constexpr int IDI_PLAY = 132;
inline constexpr int IDI_PAUSE = 133;
inline constexpr int IDI_STOP = 134;
inline constexpr int IDI_OPEN = 135;
inline constexpr int IDI_SOUND_OFF = 136;
inline constexpr int IDI_SOUND_ON = 137;
inline constexpr int IDI_CAPTURE = 138;
inline constexpr int IDR_MENU = 141;
inline constexpr int IDD_DIALOG_INPUT = 142;
inline constexpr int IDM_ABOUTBOX = 0x0010;
inline constexpr int IDC_EXPLORER = 1000;
inline constexpr int IDC_BUTTON_CAPTURE = 1001;
inline constexpr int IDC_VIDEO = 1002;
inline constexpr int IDC_BUTTON_PLAY = 1003;
inline constexpr int IDC_BUTTON_PAUSE = 1004;
inline constexpr int IDC_SLIDER_POSITION = 1005;
inline constexpr int IDC_STATIC_VOLUME = 1006;
inline constexpr int IDC_BUTTON_STOP = 1007;
inline constexpr int IDC_BUTTON_MUTE = 1008;
inline constexpr int IDC_BUTTON_OPEN = 1009;
inline constexpr int IDC_SLIDER_VOLUME = 1010;
inline constexpr int IDC_STATIC_TIME = 1011;
inline constexpr int IDC_STATIC_VOLUME_PERCENT = 1012;
inline constexpr int IDC_GROUP_CONTROLS = 1013;
inline constexpr int IDC_EDIT_URL = 1014;
inline constexpr int ID_MEDIA_OPENFILE = 32771;
inline constexpr int ID_MEDIA_OPENDVD = 32772;
inline constexpr int ID_MEDIA_OPENLIVESTREAM = 32773;
inline constexpr int IDC_STATIC = -1;

// Strings.
inline constexpr const char* kAboutMenuText = "&About Corvanite...";

// Icon files in the resource bundle, by identifier.
inline const char* IconPath(int id)
{
    switch (id) {
    case IDR_MAINFRAME:
        return ":/icons/corvanite.svg";
    case IDI_PLAY:
        return ":/icons/play.svg";
    case IDI_PAUSE:
        return ":/icons/pause.svg";
    case IDI_STOP:
        return ":/icons/stop.svg";
    case IDI_OPEN:
        return ":/icons/open.svg";
    case IDI_SOUND_OFF:
        return ":/icons/sound_off.svg";
    case IDI_SOUND_ON:
        return ":/icons/sound_on.svg";
    case IDI_CAPTURE:
        return ":/icons/capture.svg";
    default:
        return "";
    }
}

} // namespace res

// The standard dialog endings are the platform's own identifiers: <windows.h>
// defines them as macros with these values, so they are macros here too
// rather than names that the Windows header would rewrite.
#if !defined(IDOK)
#define IDOK 1
#endif
#if !defined(IDCANCEL)
#define IDCANCEL 2
#endif
static_assert(IDOK == 1 && IDCANCEL == 2, "the standard dialog endings");
