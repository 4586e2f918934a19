#pragma once

// The numbers of the program's windows, controls, pictures and strings. Each control's object name
// is its number, so tests and handlers find it with ControlById.
namespace doraviz::ui::res {

// Windows.
inline constexpr int kAboutBox = 100;
inline constexpr int kMainDialog = 102;
inline constexpr int kFindBoardsDialog = 129;
inline constexpr int kManageDialog = 130;
inline constexpr int kAllBoardsDialog = 131;

// Pictures and strings.
inline constexpr int kAboutEntryText = 101;  // the system menu's About entry
inline constexpr int kAppIcon = 128;
inline constexpr int kLogo = 135;

// Main window.
inline constexpr int kPortList = 1000;
inline constexpr int kFindButton = 1001;
inline constexpr int kProgress = 1002;
inline constexpr int kRetrieveButton = 1004;
inline constexpr int kStatusLine = 1005;
inline constexpr int kManageButton = 1006;
inline constexpr int kSendGButton = 1022;
inline constexpr int kPicture = 1023;
inline constexpr int kAllBoardsButton = 1036;

// Find Boards.
inline constexpr int kProbeLog = 1007;

// Manage Board.
inline constexpr int kShortcutList = 1015;
inline constexpr int kLoadShortcutsButton = 1016;
inline constexpr int kDownloadButton = 1018;
inline constexpr int kEditorButton = 1020;
inline constexpr int kTypeText = 1025;
inline constexpr int kFirmwareText = 1026;
inline constexpr int kRecordsText = 1027;
inline constexpr int kFillBar = 1029;
inline constexpr int kUpdateFirmwareButton = 1030;
inline constexpr int kLinkLog = 1034;
inline constexpr int kCheckAfterUpdate = 1035;   // check box: read the version back after a burn
inline constexpr int kFirmwareCheckText = 1037;  // what that check found

// All Boards.
inline constexpr int kBoardsTable = 1040;
inline constexpr int kSummaryLine = 1041;
inline constexpr int kFindAllButton = 1042;
inline constexpr int kRetrieveAllButton = 1043;
inline constexpr int kShortcutsAllButton = 1044;
inline constexpr int kFirmwareAllButton = 1045;
inline constexpr int kStopButton = 1046;
inline constexpr int kTraceCheck = 1047;
inline constexpr int kAllShortcutList = 1048;
inline constexpr int kAllCheckAfterUpdate = 1049;
inline constexpr int kSaveReportButton = 1050;

// The About box's own button.
inline constexpr int kOk = 1;

}  // namespace doraviz::ui::res
