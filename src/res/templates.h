// The dialog templates: every control with its identifier, kind, text and
// place in dialog units, in template (and tab) order.
#pragma once

#include "resource.h"

namespace res {

enum class Kind
{
    Static,
    Video,
    Icon,
    Button,
    DefButton,
    GroupBox,
    Slider,
    Edit,
    Browser
};

struct ControlTemplate
{
    int id;
    Kind kind;
    const char* text; // UTF-8
    int x, y, w, h;   // dialog units
};

struct DialogTemplate
{
    int id;
    const char* caption;
    int w, h; // dialog units
};

inline constexpr DialogTemplate kAboutBox{IDD_ABOUTBOX, "About Corvanite", 170, 62};
inline constexpr ControlTemplate kAboutControls[] = {
    {IDC_STATIC, Kind::Icon, "", 14, 14, 21, 20},
    {IDC_STATIC, Kind::Static, "Corvanite, Version 1.0", 42, 14, 114, 8},
    {IDC_STATIC, Kind::Static, "Copyright (C) 2026 Corvanite", 42, 26, 114, 8},
    {IDOK, Kind::DefButton, "OK", 113, 41, 50, 14},
};

inline constexpr DialogTemplate kMain{IDD_MAIN, "Corvanite", 625, 380};
inline constexpr ControlTemplate kMainControls[] = {
    {IDC_VIDEO, Kind::Video, "", 7, 7, 611, 291},
    {IDC_BUTTON_PLAY, Kind::Button, ">", 37, 352, 20, 14},
    {IDC_BUTTON_PAUSE, Kind::Button, "||", 68, 352, 20, 14},
    {IDC_BUTTON_STOP, Kind::Button, "|=|", 102, 352, 20, 14},
    {IDC_BUTTON_MUTE, Kind::Button, "M", 134, 352, 20, 14},
    {IDC_BUTTON_OPEN, Kind::Button, "...", 168, 352, 20, 14},
    {IDC_SLIDER_POSITION, Kind::Slider, "", 34, 333, 423, 15},
    {IDC_STATIC_VOLUME, Kind::Static, "Volume", 336, 354, 24, 8},
    {IDC_SLIDER_VOLUME, Kind::Slider, "", 367, 350, 84, 15},
    {IDC_STATIC_TIME, Kind::Static, "[00:00:00/00:00:00]", 466, 338, 68, 8},
    {IDC_STATIC_VOLUME_PERCENT, Kind::Static, "100%", 468, 354, 20, 8},
    {IDC_GROUP_CONTROLS, Kind::GroupBox, "Media control", 26, 325, 513, 48},
    {IDC_BUTTON_CAPTURE, Kind::Button, "", 201, 352, 19, 14},
};

// What the main window's controls say of themselves beyond their template: the
// tooltip (buttons only) and the name assistive technology reads (a screen
// reader says "Play, button", not ">").
struct ControlWords
{
    int id;
    const char* tooltip; // nullptr: none
    const char* name;
};
inline constexpr ControlWords kMainControlWords[] = {
    {IDC_BUTTON_PLAY, "Play", "Play"},
    {IDC_BUTTON_PAUSE, "Pause", "Pause"},
    {IDC_BUTTON_STOP, "Stop", "Stop"},
    {IDC_BUTTON_MUTE, "Mute", "Mute"},
    {IDC_BUTTON_OPEN, "Open", "Open"},
    {IDC_BUTTON_CAPTURE, "Capture", "Capture"},
    {IDC_SLIDER_POSITION, nullptr, "Position"},
    {IDC_SLIDER_VOLUME, nullptr, "Volume"},
    {IDC_VIDEO, nullptr, "Video"},
};
// The names of the two auxiliary windows' content, for the same readers.
inline constexpr const char* kPageWindowName = "Corvanite page";

inline constexpr DialogTemplate kDialogAd{IDD_DIALOG_AD, "Dialog", 446, 230};
inline constexpr ControlTemplate kDialogAdControls[] = {
    {IDC_EXPLORER, Kind::Browser, "", 7, 1, 432, 221},
};

inline constexpr DialogTemplate kDialogInput{IDD_DIALOG_INPUT, "Open media", 316, 183};
inline constexpr ControlTemplate kDialogInputControls[] = {
    {IDOK, Kind::DefButton, "\xE7\xA1\xAE\xE5\xAE\x9A", 205, 162, 50, 14},  // 确定
    {IDCANCEL, Kind::Button, "\xE5\x8F\x96\xE6\xB6\x88", 259, 162, 50, 14}, // 取消
    {IDC_EDIT_URL, Kind::Edit, "", 14, 31, 285, 14},
    {IDC_STATIC, Kind::Static, "Please enter the network url:", 15, 15, 232, 8},
    {IDC_STATIC, Kind::Static, "eg:  mms://media.corvanite.com/live/channel1", 15, 54, 232, 13},
};

// The Media menu, in order.
struct MenuItem
{
    int command;
    const char* text;
};
inline constexpr const char* kMediaMenuTitle = "Media";
inline constexpr MenuItem kMediaMenu[] = {
    {ID_MEDIA_OPENFILE, "Open file"},
    {ID_MEDIA_OPENDVD, "Open DVD"},
    {ID_MEDIA_OPENLIVESTREAM, "Open live Stream"},
};

} // namespace res
